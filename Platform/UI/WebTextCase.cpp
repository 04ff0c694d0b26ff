/*
 * Maps UTF-8 text to upper, lower or title case with ICU. Upper and lower case go through mapped
 * with a per-thread UCaseMap; mapped retries at the exact size ICU reports when its first buffer
 * is too small. capitalized walks ICU word boundaries with a per-thread break iterator and
 * title-cases only the first code point of each segment. Any ICU failure returns the input
 * unchanged.
 */
#include "Platform/UI/WebTextCase.h"

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace platform {

namespace {

using CaseMap = std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>;

using WordBreaks = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;

// One map and one word finder per thread: layout may run away from the main thread, and neither
// is shared safely.
UCaseMap* caseMap()
{
    // Opened lazily on first use in each thread; a failed open leaves it null, so the next call
    // tries again.
    thread_local CaseMap map(nullptr, ucasemap_close);
    if (!map) {
        UErrorCode status = U_ZERO_ERROR;
        map.reset(ucasemap_open("", 0, &status));
        if (U_FAILURE(status))
            map.reset();
    }
    return map.get();
}

UBreakIterator* wordBreaks()
{
    thread_local WordBreaks words(nullptr, ubrk_close);
    if (!words) {
        UErrorCode status = U_ZERO_ERROR;
        words.reset(ubrk_open(UBRK_WORD, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            words.reset();
    }
    return words.get();
}

template <typename Function> std::string mapped(std::string_view text, UCaseMap* map, Function function)
{
    // A null map, or text too long for its tripled length to fit in int32_t, gives the input back,
    // so ICU's int32_t lengths cannot overflow.
    if (!map || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 3))
        return std::string(text);
    const auto length = static_cast<int32_t>(text.size());
    // A mapping can grow the text (ß is SS, ŉ is ʼN): ask again at the size it needs.
    std::string out(text.size() + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = function(map, out.data(), static_cast<int32_t>(out.size()), text.data(), length, &status);
    // On overflow ICU reports the exact length it needs, so the second call fits.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(needed), '\0');
        status = U_ZERO_ERROR;
        needed = function(map, out.data(), needed, text.data(), length, &status);
    }
    if (U_FAILURE(status))
        return std::string(text);
    // needed counts bytes without a terminator; the resize drops the unused slack.
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

}

std::string WebTextCase::uppercase(std::string_view text)
{
    return mapped(text, caseMap(), ucasemap_utf8ToUpper);
}

std::string WebTextCase::lowercase(std::string_view text)
{
    return mapped(text, caseMap(), ucasemap_utf8ToLower);
}

std::string WebTextCase::capitalized(std::string_view text)
{
    UBreakIterator* words = wordBreaks();
    // Beyond int32_t, ICU cannot be given the length, so the text passes unchanged.
    if (!words || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return std::string(text);
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), length, &status);
    // A failed utext_openUTF8 leaves status failed, which ubrk_setUText passes on untouched, so
    // one check covers both calls.
    ubrk_setUText(words, utf8, &status);
    if (U_FAILURE(status)) {
        utext_close(utf8);
        return std::string(text);
    }
    // As browsers do it: the first character of each word in its own title case (ß stays ß).
    std::string out;
    out.reserve(text.size() + 4);
    int32_t start = ubrk_first(words);
    // Every segment between two boundaries is handled, spaces and punctuation included. For "hello
    // world" the boundaries are 0, 5, 6 and 11, giving "hello", " " and "world", so the result is
    // "Hello World".
    for (int32_t end = ubrk_next(words); end != UBRK_DONE; start = end, end = ubrk_next(words)) {
        int32_t next = start;
        UChar32 first = 0;
        // U8_NEXT moves next past one code point; on ill-formed bytes it gives a negative value
        // and still moves past them, and those bytes are copied as they are.
        U8_NEXT(text.data(), next, length, first);
        if (first >= 0) {
            char encoded[U8_MAX_LENGTH];
            int32_t size = 0;
            // u_totitle maps one code point to one, so ß, with no single-letter title case, stays
            // ß.
            U8_APPEND_UNSAFE(encoded, size, u_totitle(first));
            out.append(encoded, static_cast<std::size_t>(size));
        } else {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(next - start)));
        }
        // The rest of the segment, after its first code point, is copied unchanged.
        out.append(text.substr(static_cast<std::size_t>(next), static_cast<std::size_t>(end - next)));
    }
    utext_close(utf8);
    return out;
}
}
