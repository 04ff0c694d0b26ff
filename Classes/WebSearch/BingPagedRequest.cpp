/*
 * Stores a paged request's values in attrDict_ under short keys and, when options are asked for,
 * turns each one into a service parameter named after the source prefix.
 */
#include "Classes/WebSearch/BingPagedRequest.h"

#include "Classes/WebSearch/BingQueryText.h"

BingPagedRequest::BingPagedRequest(std::string_view prefix, std::vector<OwnParameter> ownParameters)
    : prefix_(prefix)
    , ownParameters_(std::move(ownParameters))
{
}

void BingPagedRequest::setCount(std::uint32_t count)
{
    // The count is stored as a long number value.
    attrDict_.set("count", platform::Value::fromLong(count));
}

void BingPagedRequest::setOffset(std::uint32_t offset)
{
    attrDict_.set("offset", platform::Value::fromLong(offset));
}

void BingPagedRequest::setText(std::string_view key, const std::string& value)
{
    attrDict_.set(key, platform::Value(value));
}

std::optional<std::string> BingPagedRequest::requestOptions() const
{
    std::string options = BingRequest::requestOptions().value_or("");
    // Example: the prefix "Image" and the key "count" give the name "Image.Count". The order is
    // the shared options, then count, offset and the kind's own parameters.
    options += BingQueryText::parameter(attrDict_, "count", prefix_ + ".Count");
    options += BingQueryText::parameter(attrDict_, "offset", prefix_ + ".Offset");
    for (const auto& own : ownParameters_)
        options += BingQueryText::parameter(attrDict_, own.key, prefix_ + "." + std::string(own.name));
    return options;
}
