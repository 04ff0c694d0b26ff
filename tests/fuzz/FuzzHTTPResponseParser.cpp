// Responses in arbitrary pieces: the parser must never read past what it was given, never consume
// more than it was fed, hand over only body bytes that came from the input, and end every body
// framed by length no later than the length says.
#include "Platform/Foundation/HTTPResponseParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t piece = data[0] % 16 + 1;
    auto kind = static_cast<platform::HTTPResponseParser::RequestKind>(data[0] / 16 % 3);
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::HTTPResponseParser parser(kind);
    std::uint64_t body = 0;
    using Result = platform::HTTPResponseParser::Result;
    for (;;) {
        std::string_view chunk = input.substr(0, piece);
        std::size_t consumed = 0;
        auto result = parser.appendBytes(chunk, consumed);
        if (consumed > chunk.size())
            std::abort();
        if (result == Result::BodyPiece) {
            auto bodyPiece = parser.bodyPiece();
            if (bodyPiece.data() < chunk.data() || bodyPiece.data() + bodyPiece.size() > chunk.data() + consumed)
                std::abort();
            body += bodyPiece.size();
            if (parser.contentLength() && body > *parser.contentLength())
                std::abort();
        }
        input.remove_prefix(consumed);
        if (result == Result::Complete || result == Result::Bad || result == Result::TooLarge)
            break;
        if (result == Result::NeedMore && input.empty()) {
            (void)parser.closeInput();
            break;
        }
        if (result == Result::HeadComplete && (parser.statusCode() < 200 || parser.statusCode() > 999))
            std::abort();
    }
    return 0;
}
