/*
 * Maps encoding numbers to IANA and iconv names through one fixed table, and converts between each
 * encoding and UTF-8 with iconv. A lookup by number takes the first matching row, while a lookup
 * by name accepts any row, aliases included. decode and encode both go through convert, which
 * turns any iconv failure into an empty result.
 */
#include "Platform/Foundation/StringEncoding.h"

#include "Platform/Foundation/HTTPText.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform {

namespace {

// One row of the table: a number, a name as it appears in headers, and the name passed to
// iconv_open.
struct Known {
    std::uint32_t encoding;
    const char* ianaName;
    const char* iconvName;
};

// The first IANA name of an encoding is the one it is sent under; later ones are aliases read.
constexpr std::array<Known, 26> knownEncodings { {
    { StringEncoding::ASCII, "us-ascii", "ASCII" },
    { StringEncoding::UTF8, "utf-8", "UTF-8" },
    { StringEncoding::UTF8, "utf8", "UTF-8" },
    { StringEncoding::ISOLatin1, "iso-8859-1", "ISO-8859-1" },
    { StringEncoding::ISOLatin1, "latin1", "ISO-8859-1" },
    { StringEncoding::ISOLatin1, "iso_8859-1", "ISO-8859-1" },
    { 3, "euc-jp", "EUC-JP" },
    { 8, "shift_jis", "SHIFT_JIS" },
    { 9, "iso-8859-2", "ISO-8859-2" },
    { 10, "utf-16", "UTF-16" },
    { 11, "windows-1251", "CP1251" },
    { 12, "windows-1252", "CP1252" },
    { 13, "windows-1253", "CP1253" },
    { 14, "windows-1254", "CP1254" },
    { 15, "windows-1250", "CP1250" },
    { 21, "iso-2022-jp", "ISO-2022-JP" },
    { 30, "macintosh", "MACINTOSH" },
    { 0x80000422, "iso-8859-15", "ISO-8859-15" },
    { 0x80000632, "gb18030", "GB18030" },
    { 0x80000631, "gbk", "GBK" },
    { 0x80000930, "gb2312", "GB2312" },
    { 0x80000a03, "big5", "BIG5" },
    { 0x80000a02, "koi8-r", "KOI8-R" },
    { 0x80000940, "euc-kr", "EUC-KR" },
    { 0x90000100, "utf-16be", "UTF-16BE" },
    { 0x94000100, "utf-16le", "UTF-16LE" },
} };

// Linear search where the first row wins: UTF8 finds "utf-8", not "utf8". Null for a number not in
// the table.
const Known* byEncoding(std::uint32_t encoding)
{
    auto found = std::find_if(knownEncodings.begin(), knownEncodings.end(),
        [encoding](const Known& known) { return known.encoding == encoding; });
    return found == knownEncodings.end() ? nullptr : &*found;
}

// Null when iconv has no converter for this pair, or when the input does not convert in full.
std::optional<std::string> convert(std::string_view bytes, const char* from, const char* to)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Copied because iconv advances a non-const char pointer through its input.
    std::string input(bytes);
    std::string output;
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::array<char, 4096> chunk;
    // Each turn converts what fits in the chunk; the last turn (no input) ends a shift state.
    bool valid = true;
    for (bool flushed = false; valid && !flushed;) {
        char* out = chunk.data();
        std::size_t outLeft = chunk.size();
        // Once all input is consumed, this turn passes null input, which asks iconv to write any
        // closing shift sequence; the loop then stops.
        flushed = inLeft == 0;
        const std::size_t result = flushed ? iconv(converter, nullptr, nullptr, &out, &outLeft)
                                           : iconv(converter, &in, &inLeft, &out, &outLeft);
        output.append(chunk.data(), chunk.size() - outLeft);
        // E2BIG only means the chunk filled up, and the next turn continues from where in and
        // inLeft were left. Any other failure, or any failure of the flush turn, ends the loop
        // with valid false, and the output is discarded.
        valid = result != static_cast<std::size_t>(-1) || (!flushed && errno == E2BIG);
    }
    iconv_close(converter);
    return valid ? std::optional(std::move(output)) : std::nullopt;
}

}

std::optional<std::uint32_t> StringEncoding::forIANAName(std::string_view name)
{
    // Trimmed and lowercased before the quotes are stripped, so ` "Utf-8" ` becomes utf-8 and
    // matches.
    auto lower = httptext::lowercased(std::string(httptext::trimmed(name)));
    if (lower.size() >= 2 && lower.front() == '"' && lower.back() == '"')
        lower = lower.substr(1, lower.size() - 2);
    for (const auto& known : knownEncodings) {
        if (lower == known.ianaName)
            return known.encoding;
    }
    return std::nullopt;
}

std::optional<std::string> StringEncoding::ianaName(std::uint32_t encoding)
{
    const auto* known = byEncoding(encoding);
    return known ? std::optional<std::string>(known->ianaName) : std::nullopt;
}

std::optional<std::string> StringEncoding::decode(std::string_view bytes, std::uint32_t encoding)
{
    const auto* known = byEncoding(encoding);
    return known ? convert(bytes, known->iconvName, "UTF-8") : std::nullopt;
}

std::optional<std::string> StringEncoding::encode(std::string_view utf8, std::uint32_t encoding)
{
    const auto* known = byEncoding(encoding);
    return known ? convert(utf8, "UTF-8", known->iconvName) : std::nullopt;
}

// Decided by the lead byte alone: 0xF0 and above gives 4, 0xE0 gives 3, 0xC0 gives 2, and ASCII
// and continuation bytes 0x80–0xBF give 1.
std::size_t StringEncoding::utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}
