// Pages as an outside server might send them, with any Content-Type, arriving in pieces of every
// size: their text must be the same however the bytes were cut, and always be UTF-8; so must a
// style sheet's read from the same bytes.
#include "Platform/UI/WebTextDecoder.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isUTF8(const std::string& text)
{
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(text.data(), at, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Before the first NUL: the answer's Content-Type; after it: the page.
    const auto split = input.find('\0');
    const auto contentType = split == std::string_view::npos ? std::string_view() : input.substr(0, split);
    const auto page = split == std::string_view::npos ? input : input.substr(split + 1);

    platform::WebTextDecoder whole(contentType);
    const std::string text = whole.decode(page) + whole.finish();
    platform::WebTextDecoder cut(contentType);
    std::string pieces;
    for (std::size_t at = 0; at < page.size(); at += piece)
        pieces += cut.decode(page.substr(at, piece));
    pieces += cut.finish();
    if (pieces != text || cut.encoding() != whole.encoding() || !isUTF8(text))
        std::abort();
    if (!isUTF8(platform::WebTextDecoder::decodeStyleSheet(page, contentType, whole.encoding())))
        std::abort();
    return 0;
}
