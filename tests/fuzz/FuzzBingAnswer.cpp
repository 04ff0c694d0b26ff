// Search answers as the service might send them, broken or hostile: the reader must never crash,
// and what it keeps (results of every source, bundled answers) must survive the archive unchanged.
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
    const platform::Dictionary archive = response->encodeWithCoder();
    auto back = BingResponse::initWithCoder(platform::Value(archive));
    if (!back || !(back->encodeWithCoder() == archive))
        std::abort();
    return 0;
}
