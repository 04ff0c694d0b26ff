// Request heads in arbitrary pieces: the parser must never read past what it was given, never
// consume more than it was fed, and keep a complete head readable.
#include "Clients/HTTPMessage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t piece = data[0] % 16 + 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto message = clients::HTTPMessage::request();
    while (!input.empty()) {
        std::string_view chunk = input.substr(0, piece);
        std::size_t consumed = 0;
        auto result = message.appendBytes(chunk, consumed);
        if (consumed > chunk.size())
            std::abort();
        input.remove_prefix(consumed);
        if (result == clients::HTTPMessage::Result::Complete) {
            if (message.method().empty() || message.target().empty() || message.version().size() != 8)
                std::abort();
            (void)message.headerField("Content-Length");
            break;
        }
        if (result != clients::HTTPMessage::Result::NeedMore)
            break;
        if (message.lineCount() > clients::HTTPMessage::maxLines)
            std::abort();
    }
    return 0;
}
