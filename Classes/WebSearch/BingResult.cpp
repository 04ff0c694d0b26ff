#include "Classes/WebSearch/BingResult.h"

#include "Classes/WebSearch/BingImageResult.h"

#include <charconv>

namespace {

const platform::Dictionary& dictionaryAt(const platform::Dictionary& archive, std::string_view key)
{
    static const platform::Dictionary none;
    const platform::Dictionary* found = archive.get(key).dictionary();
    return found ? *found : none;
}

}

BingResult::BingResult(platform::Dictionary attributes)
    : attrDict_(std::move(attributes))
{
}

std::shared_ptr<BingResult> BingResult::initWithDictionary(platform::Dictionary attributes)
{
    return std::make_shared<BingResult>(std::move(attributes));
}

platform::Dictionary BingResult::encodeWithCoder() const
{
    platform::Dictionary archive;
    archive.set(classKey, platform::Value("BingResult"));
    archive.set("attrDict", platform::Value(attrDict_));
    return archive;
}

std::shared_ptr<BingResult> BingResult::initWithCoder(const platform::Value& archived)
{
    const platform::Dictionary* archive = archived.dictionary();
    if (!archive)
        return nullptr;
    const std::string kind = archive->get(classKey).stringValue();
    if (kind == BingImageResult::className) {
        auto result = std::make_shared<BingImageResult>(dictionaryAt(*archive, "attrDict"));
        result->setMThumbDictionary(dictionaryAt(*archive, "ThumbDictionary"));
        return result;
    }
    if (kind == "BingResult")
        return initWithDictionary(dictionaryAt(*archive, "attrDict"));
    return nullptr;
}

std::optional<std::string> BingResult::text(std::string_view key) const
{
    const std::string* value = attrDict_.get(key).string();
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::uint32_t BingResult::number(std::string_view key) const
{
    const std::string* value = attrDict_.get(key).string();
    std::uint32_t number = 0;
    if (value)
        std::from_chars(value->data(), value->data() + value->size(), number);
    return number;
}
