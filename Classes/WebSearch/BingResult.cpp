/*
 * Stores a result as the raw attribute dictionary of its element, and maps kind names to the
 * concrete result classes for both parsing and archives. An archive entry holds the class tag
 * under classKey and the attributes under "attrDict". initWithCoder also restores an image
 * result's thumbnail attributes from a separate "ThumbDictionary" entry. The text and number
 * readers give subclasses typed access to attributes by name.
 */
#include "Classes/WebSearch/BingResult.h"

#include "Classes/WebSearch/BingImageResult.h"
#include "Classes/WebSearch/BingNewsResult.h"
#include "Classes/WebSearch/BingPhonebookResult.h"
#include "Classes/WebSearch/BingVideoResult.h"
#include "Classes/WebSearch/BingWebResult.h"

#include <charconv>

namespace {

// A missing or non-dictionary entry gives a shared empty dictionary, so callers need no null
// check. The reference stays valid because that empty dictionary is static.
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

std::shared_ptr<BingResult> BingResult::makeResultOfKind(std::string_view kind, platform::Dictionary attributes)
{
    // The base kind goes through initWithDictionary and gives a plain BingResult.
    if (kind == "BingResult")
        return initWithDictionary(std::move(attributes));
    if (kind == BingImageResult::className)
        return std::make_shared<BingImageResult>(std::move(attributes));
    if (kind == BingWebResult::className)
        return std::make_shared<BingWebResult>(std::move(attributes));
    if (kind == BingNewsResult::className)
        return std::make_shared<BingNewsResult>(std::move(attributes));
    if (kind == BingVideoResult::className)
        return std::make_shared<BingVideoResult>(std::move(attributes));
    if (kind == BingPhonebookResult::className)
        return std::make_shared<BingPhonebookResult>(std::move(attributes));
    // Unknown names give null, which the XML reader and initWithCoder both treat as "no result".
    return nullptr;
}

std::shared_ptr<BingResult> BingResult::initWithDictionary(platform::Dictionary attributes)
{
    return std::make_shared<BingResult>(std::move(attributes));
}

platform::Dictionary BingResult::encodeWithCoder() const
{
    platform::Dictionary archive;
    archive.set(classKey, platform::Value(std::string(archivedClassName())));
    archive.set("attrDict", platform::Value(attrDict_));
    return archive;
}

std::shared_ptr<BingResult> BingResult::initWithCoder(const platform::Value& archived)
{
    const platform::Dictionary* archive = archived.dictionary();
    if (!archive)
        return nullptr;
    const std::string kind = archive->get(classKey).stringValue();
    const platform::Dictionary& attributes = dictionaryAt(*archive, "attrDict");
    // Image results are built here, not through makeResultOfKind, because their thumbnail
    // attributes sit in their own archive entry.
    if (kind == BingImageResult::className) {
        auto result = std::make_shared<BingImageResult>(attributes);
        result->setMThumbDictionary(dictionaryAt(*archive, "ThumbDictionary"));
        return result;
    }
    // The attributes are copied, since the archive still owns the dictionary the reference points
    // to.
    return makeResultOfKind(kind, attributes);
}

std::optional<std::string> BingResult::text(std::string_view key) const
{
    // Only string values count; an attribute stored as any other type reads as nothing.
    const std::string* value = attrDict_.get(key).string();
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::uint32_t BingResult::number(std::string_view key) const
{
    const std::string* value = attrDict_.get(key).string();
    std::uint32_t number = 0;
    // from_chars takes leading digits and leaves 0 otherwise: "640px" gives 640, while "-5", text
    // with no leading digit, or a value past 32 bits gives 0.
    if (value)
        std::from_chars(value->data(), value->data() + value->size(), number);
    return number;
}
