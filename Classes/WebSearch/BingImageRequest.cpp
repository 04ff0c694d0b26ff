#include "Classes/WebSearch/BingImageRequest.h"

#include "Classes/WebSearch/BingQueryText.h"

void BingImageRequest::setCount(std::uint32_t count)
{
    attrDict_.set("count", platform::Value::fromLong(count));
}
void BingImageRequest::setOffset(std::uint32_t offset)
{
    attrDict_.set("offset", platform::Value::fromLong(offset));
}
void BingImageRequest::setFilters(const std::string& filters)
{
    attrDict_.set("filters", platform::Value(filters));
}

std::optional<std::string> BingImageRequest::requestOptions() const
{
    std::string options = BingRequest::requestOptions().value_or("");
    options += BingQueryText::parameter(attrDict_, "count", "Image.Count");
    options += BingQueryText::parameter(attrDict_, "offset", "Image.Offset");
    options += BingQueryText::parameter(attrDict_, "filters", "Image.Filters");
    return options;
}
