#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Frames a control connection's bytes into command lines and splits each into words. Lines end
// in LF with an optional CR before it, whatever chunks they arrive in; a line longer than the
// limit ends the session rather than grow a buffer on a peer's say-so.
class FtpCommandParser {
public:
    static constexpr std::size_t maxLineLength = 4096;
    static constexpr std::string_view telnetInterruptProcess = "\xFF\xF4";
    static constexpr std::string_view telnetDataMark = "\xFF\xF2";

    enum class Result {
        Command, // `words` holds a command, the command word first
        Ignored, // an empty line or one that is not UTF-8: no reply
        NeedMore, // no complete line yet
        TooLong, // the line passed the limit
    };

    void append(std::string_view bytes);
    // Takes the next complete line out of the buffered bytes.
    Result next(std::vector<std::string>& words);
    // Whether bytes have come that are not yet taken: part of a line, or lines still to take.
    bool hasUntakenBytes() const { return buffer_.size() > taken_; }

    static bool isValidUTF8(std::string_view text);
    // Splits at every single blank, as the server always has: two blanks give an empty word.
    static std::vector<std::string> words(std::string_view line);

private:
    std::string buffer_;
    // Bytes at the front of the buffer already taken as lines. They go when more bytes come,
    // once a chunk: dropping each line as it is taken would move the rest of a big chunk every time.
    std::size_t taken_ = 0;
};
