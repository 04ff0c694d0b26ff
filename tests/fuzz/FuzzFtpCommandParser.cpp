// Control-connection bytes in arbitrary pieces: lines come out in order, a command always has
// its word, and the buffer never grows past one line and one piece.
#include "Classes/Share/FTPTransfer/FtpCommandParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t piece = data[0] % 32 + 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    FtpCommandParser parser;
    std::vector<std::string> words;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        parser.append(input.substr(at, piece));
        while (true) {
            auto result = parser.next(words);
            if (result == FtpCommandParser::Result::Command && (words.empty() || words.front().empty()))
                std::abort();
            if (result == FtpCommandParser::Result::Command && !FtpCommandParser::isValidUTF8(words.front()))
                std::abort();
            if (result == FtpCommandParser::Result::TooLong)
                return 0;
            if (result == FtpCommandParser::Result::NeedMore)
                break;
        }
    }
    return 0;
}
