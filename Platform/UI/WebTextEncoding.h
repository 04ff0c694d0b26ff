#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Which encoding a page's or a style sheet's bytes are in, from what the bytes and their answer
// say, read the way browsers read it. Encodings go by their web names ("UTF-8", "windows-1252",
// "Shift_JIS"); a label names one of them as browsers take labels, so "iso-8859-1", "latin1" and
// "us-ascii" all name windows-1252. Only bytes are looked at here: WebTextDecoder turns them into text.
class WebTextEncoding {
public:
    // Pages declare their encoding in a <meta> among their first this many bytes.
    static constexpr std::size_t prescanBytes = 1024;

    struct ByteOrderMark {
        std::string encoding;
        std::size_t length = 0;
    };

    // Null for a label no browser reads.
    static std::optional<std::string> ofLabel(std::string_view label);
    // The charset parameter of a Content-Type field.
    static std::optional<std::string> ofContentType(std::string_view contentType);
    // A byte-order mark at the start (UTF-8, UTF-16 either way round) names its encoding.
    static std::optional<ByteOrderMark> ofByteOrderMark(std::string_view bytes);
    // Whether more bytes could still make `bytes` a byte-order mark.
    static bool couldBeByteOrderMark(std::string_view bytes);
    // What a <meta charset> or <meta http-equiv="Content-Type" content="...; charset=..."> outside
    // comments in the first prescanBytes of a page names. Null when none does, and when the bytes
    // end inside a tag: more of them could still name one.
    static std::optional<std::string> ofMeta(std::string_view head);
    // What a style sheet's @charset "..."; rule, at its very start, names.
    static std::optional<std::string> ofCharsetRule(std::string_view sheet);
    // ICU's name for the converter of an encoding ofLabel gives.
    static const char* converterName(std::string_view encoding);
};

}
