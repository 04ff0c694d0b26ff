#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A page's bytes turned into UTF-8 as they arrive, read in the encoding a browser would pick for
// them: the one a byte-order mark names, else the charset of the answer's Content-Type, else the
// one a <meta> among the first 1,024 bytes names, else UTF-8 (WebTextEncoding reads each). Until
// the bytes so far decide, they wait and give no text. A character cut at the end of one piece
// waits for the next, so the text is the same however the page was cut up on its way. Bytes that
// are not text in the encoding each read as U+FFFD, as in browsers.
class WebTextDecoder {
public:
    // `contentType` is the answer's Content-Type field, empty when it had none.
    explicit WebTextDecoder(std::string_view contentType);
    ~WebTextDecoder();
    WebTextDecoder(WebTextDecoder&&) noexcept;
    WebTextDecoder& operator=(WebTextDecoder&&) noexcept;

    // The text of `bytes` and of any that waited before them, as far as it is whole.
    std::string decode(std::string_view bytes);
    // Picks the encoding from what has come, however little, and gives what waited: for a page
    // that pauses before its first 1,024 bytes.
    std::string decideNow();
    // The page has ended: the rest of its text, a character cut short read as U+FFFD.
    std::string finish();
    bool hasDecided() const { return converter_ != nullptr; }
    // The encoding picked (UTF-8 until then).
    const std::string& encoding() const { return encoding_; }

    // A style sheet's text: in the encoding its byte-order mark names, else its Content-Type's
    // charset, else its opening @charset rule's, else the page's.
    static std::string decodeStyleSheet(
        std::string_view bytes, std::string_view contentType, std::string_view pageEncoding);

private:
    class Converter;
    struct Choice {
        std::string encoding;
        // The byte-order mark that named it, left out of the text.
        std::size_t markLength = 0;
    };
    enum class Complete { No, Yes };

    // Nothing while more bytes could change the choice.
    std::optional<Choice> choose(Complete complete) const;
    std::string start(const Choice& choice, Complete complete);

    std::optional<std::string> transportEncoding_;
    std::string waiting_;
    std::string encoding_ = "UTF-8";
    std::unique_ptr<Converter> converter_;
};

}
