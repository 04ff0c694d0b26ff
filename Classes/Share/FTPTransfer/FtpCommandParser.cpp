/*
 * Frames buffered control bytes into LF-ended lines: append adds a chunk, and each next call takes
 * one line, strips CR, LF and leading Telnet Synch bytes, and splits it into words at single
 * blanks. Taken bytes stay at the buffer's front until the next append erases them.
 */
#include "Classes/Share/FTPTransfer/FtpCommandParser.h"

#include "Clients/UTF8Text.h"

void FtpCommandParser::append(std::string_view bytes)
{
    buffer_.erase(0, taken_);
    taken_ = 0;
    buffer_.append(bytes);
}

FtpCommandParser::Result FtpCommandParser::next(std::vector<std::string>& words)
{
    std::size_t end = buffer_.find('\n', taken_);
    // With no LF yet, more than maxLineLength untaken bytes already mean TooLong, so 4097 bytes
    // without an LF fail at once.
    if (end == std::string::npos)
        return buffer_.size() - taken_ > maxLineLength ? Result::TooLong : Result::NeedMore;
    if (end - taken_ > maxLineLength)
        return Result::TooLong;
    std::string_view line(buffer_.data() + taken_, end - taken_);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n'))
        line.remove_prefix(1);
    // A client that interrupts a transfer first sends Telnet "Interrupt Process" and "Data Mark"
    // (the Synch); they belong to no command.
    while (line.starts_with(telnetInterruptProcess) || line.starts_with(telnetDataMark))
        line.remove_prefix(2);
    Result result = Result::Ignored;
    if (isValidUTF8(line)) {
        words = FtpCommandParser::words(line);
        // words never returns an empty vector, so front() is valid; a line that starts with a
        // blank gives an empty first word and stays Ignored.
        if (!words.front().empty())
            result = Result::Command;
    }
    taken_ = end + 1;
    return result;
}

bool FtpCommandParser::isValidUTF8(std::string_view text)
{
    return clients::isValidUTF8(text);
}

std::vector<std::string> FtpCommandParser::words(std::string_view line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t blank = line.find(' ', start);
        parts.emplace_back(
            line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos)
            return parts;
        start = blank + 1;
    }
}
