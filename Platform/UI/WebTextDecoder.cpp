/*
 * Decodes a page's bytes into UTF-8 in pieces. Bytes wait in waiting_ until choose can name an
 * encoding; then start builds a Converter, which keeps ICU's partial state between calls. decode
 * adds bytes and tries the choice again, and decideNow and finish force it. finish also flushes,
 * so a character cut short becomes U+FFFD. decodeStyleSheet uses the same Converter once, in one
 * pass, with its own order of sources.
 */
#include "Platform/UI/WebTextDecoder.h"

#include "Platform/UI/WebTextEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>

namespace platform {

namespace {

using ICUConverter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

// Every byte that is not text in the encoding reads as U+FFFD; ICU's own substitute is U+001A
// for some single bytes.
void replaceWithReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
    UConverterCallbackReason reason, UErrorCode* error)
{
    // Reasons past UCNV_IRREGULAR are ICU's reset, close and clone calls, which carry no bad
    // bytes, so nothing is written for them.
    if (reason > UCNV_IRREGULAR)
        return;
    static const UChar replacement = 0xFFFD;
    *error = U_ZERO_ERROR;
    // The error is cleared first so conversion carries on past the bad bytes.
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

ICUConverter openConverter(const char* name)
{
    UErrorCode error = U_ZERO_ERROR;
    ICUConverter converter(ucnv_open(name, &error), ucnv_close);
    if (U_FAILURE(error))
        return ICUConverter(nullptr, ucnv_close);
    return converter;
}

}

// ICU's converter from one encoding into UTF-8 that keeps what a piece of bytes leaves unfinished
// for the next piece.
class WebTextDecoder::Converter {
public:
    // An encoding ICU cannot read is read as UTF-8.
    explicit Converter(std::string_view encoding)
    {
        // converterName gives the UTF-8 converter for names it does not know. The fallback is
        // recorded only when ICU cannot open the converter it names.
        from_ = openConverter(WebTextEncoding::converterName(encoding));
        if (!from_) {
            fallback_ = "UTF-8";
            from_ = openConverter("UTF-8");
        }
        if (from_) {
            UErrorCode error = U_ZERO_ERROR;
            ucnv_setToUCallBack(from_.get(), replaceWithReplacementCharacter, nullptr, nullptr, nullptr, &error);
        }
    }

    // What is read instead of the encoding asked for, if anything.
    const std::optional<std::string>& fallback() const { return fallback_; }

    std::string convert(std::string_view bytes, bool flush)
    {
        // If either converter failed to open, the bytes are returned as they are.
        if (!from_ || !to_)
            return std::string(bytes);
        std::string text;
        text.reserve(bytes.size() + bytes.size() / 2);
        // An empty view's data may be null, so an empty literal gives ICU a real pointer for
        // source and end.
        const char* source = bytes.empty() ? "" : bytes.data();
        const char* const end = source + bytes.size();
        std::array<char, 16 * 1024> buffer;
        UErrorCode error;
        do {
            error = U_ZERO_ERROR;
            char* target = buffer.data();
            // ICU converts through a UTF-16 pivot. The pivot and its two pointers are members, so
            // UTF-16 units left in it carry over to the next piece. reset_ is true only on the
            // first call, which resets both converters.
            ucnv_convertEx(to_.get(), from_.get(), &target, buffer.data() + buffer.size(), &source, end, pivot_.data(),
                &pivotSource_, &pivotTarget_, pivot_.data() + pivot_.size(), reset_, flush, &error);
            reset_ = false;
            text.append(buffer.data(), target);
        } while (error == U_BUFFER_OVERFLOW_ERROR);
        return text;
    }

private:
    ICUConverter from_ { nullptr, ucnv_close };
    ICUConverter to_ = openConverter("UTF-8");
    std::optional<std::string> fallback_;
    std::array<UChar, 1024> pivot_ {};
    UChar* pivotSource_ = pivot_.data();
    UChar* pivotTarget_ = pivot_.data();
    bool reset_ = true;
};

WebTextDecoder::WebTextDecoder(std::string_view contentType)
    : transportEncoding_(WebTextEncoding::ofContentType(contentType))
{
}

WebTextDecoder::~WebTextDecoder() = default;
WebTextDecoder::WebTextDecoder(WebTextDecoder&&) noexcept = default;
WebTextDecoder& WebTextDecoder::operator=(WebTextDecoder&&) noexcept = default;

std::string WebTextDecoder::decode(std::string_view bytes)
{
    // Once an encoding is chosen, every piece goes straight to the converter.
    if (converter_)
        return converter_->convert(bytes, false);
    waiting_ += bytes;
    auto choice = choose(Complete::No);
    // With no choice yet, the bytes stay in waiting_ and the call gives an empty string.
    return choice ? start(*choice, Complete::No) : std::string();
}

std::string WebTextDecoder::decideNow()
{
    // With Complete::Yes, choose skips both of its waits and so always returns a choice. No flush
    // happens, so bytes passed to decode later continue the same text.
    return converter_ ? std::string() : start(*choose(Complete::Yes), Complete::No);
}

std::string WebTextDecoder::finish()
{
    if (!converter_)
        return start(*choose(Complete::Yes), Complete::Yes);
    return converter_->convert({}, true);
}

std::optional<WebTextDecoder::Choice> WebTextDecoder::choose(Complete complete) const
{
    const bool more = complete == Complete::No;
    if (auto mark = WebTextEncoding::ofByteOrderMark(waiting_))
        return Choice { mark->encoding, mark->length };
    // For example, a lone 0xEF could still begin a UTF-8 mark, so it waits rather than fall
    // through to the Content-Type.
    if (more && WebTextEncoding::couldBeByteOrderMark(waiting_))
        return std::nullopt;
    if (transportEncoding_)
        return Choice { *transportEncoding_ };
    // ofMeta is null while the bytes end inside a tag, so a <meta> cut in half waits for more
    // bytes.
    if (auto meta = WebTextEncoding::ofMeta(waiting_))
        return Choice { *meta };
    // Fewer than prescanBytes bytes with no <meta> yet: one could still come, so nothing is
    // decided.
    if (more && waiting_.size() < WebTextEncoding::prescanBytes)
        return std::nullopt;
    return Choice { "UTF-8" };
}

std::string WebTextDecoder::start(const Choice& choice, Complete complete)
{
    converter_ = std::make_unique<Converter>(choice.encoding);
    // encoding_ reports UTF-8 when the chosen encoding's converter could not be opened.
    encoding_ = converter_->fallback().value_or(choice.encoding);
    // The mark's bytes are skipped, so they never appear in the text.
    auto text = converter_->convert(std::string_view(waiting_).substr(choice.markLength), complete == Complete::Yes);
    // The converter now holds any cut character, so waiting_ is emptied.
    waiting_ = {};
    return text;
}

std::string WebTextDecoder::decodeStyleSheet(
    std::string_view bytes, std::string_view contentType, std::string_view pageEncoding)
{
    // The page's encoding is used only when the sheet has no mark, no charset parameter and no
    // rule.
    std::string encoding(pageEncoding);
    if (auto mark = WebTextEncoding::ofByteOrderMark(bytes)) {
        encoding = mark->encoding;
        // The mark's bytes are dropped from the sheet so they are not decoded as text.
        bytes.remove_prefix(mark->length);
    } else if (auto named = WebTextEncoding::ofContentType(contentType)) {
        encoding = *named;
    } else if (auto ruled = WebTextEncoding::ofCharsetRule(bytes)) {
        encoding = *ruled;
    }
    return Converter(encoding).convert(bytes, true);
}

}
