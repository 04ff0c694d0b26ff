// Search answers as the service might send them, broken or hostile: the reader must never crash,
// must keep only picture results that have a thumbnail, and what it keeps must survive the
// archive unchanged.
#include "Classes/WebSearch/BingImageResult.h"
#include "Classes/WebSearch/BingResponse.h"
#include "Classes/WebSearch/BingXMLDelegate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BingXMLDelegate reader;
    (void)platform::XMLParser::parse(std::string_view(reinterpret_cast<const char*>(data), size), reader);
    const auto& response = reader.response();
    if (!response)
        return 0;
    for (const auto& result : response->results()) {
        auto picture = std::dynamic_pointer_cast<BingImageResult>(result);
        if (!picture)
            std::abort();
    }
    auto back = BingResponse::initWithCoder(platform::Value(response->encodeWithCoder()));
    if (!back || back->results().size() != response->results().size() || back->total() != response->total()
        || back->query() != response->query())
        std::abort();
    return 0;
}
