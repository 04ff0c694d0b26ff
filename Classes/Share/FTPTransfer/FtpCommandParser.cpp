#include "Classes/Share/FTPTransfer/FtpCommandParser.h"

void FtpCommandParser::append(std::string_view bytes)
{
    buffer_.erase(0, taken_);
    taken_ = 0;
    buffer_.append(bytes);
}

FtpCommandParser::Result FtpCommandParser::next(std::vector<std::string>& words)
{
    std::size_t end = buffer_.find('\n', taken_);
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
        if (!words.front().empty())
            result = Result::Command;
    }
    taken_ = end + 1;
    return result;
}

bool FtpCommandParser::isValidUTF8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        static const char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (value < smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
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
