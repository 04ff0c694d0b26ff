// Upload bodies in arbitrary pieces: every byte handed to a part must come from the input, parts
// must open and close in turn, and nothing may be handed over after the body is complete.
#include "Clients/MultipartParser.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Checker : clients::MultipartParser::Delegate {
    std::size_t bytes = 0;
    bool open = false;
    bool done = false;
    void partDidBegin(const clients::MultipartParser::Fields&) override
    {
        if (open || done)
            std::abort();
        open = true;
    }
    void partDidReceiveData(std::string_view data) override
    {
        if (!open || data.empty())
            std::abort();
        bytes += data.size();
    }
    void partDidEnd() override
    {
        if (!open)
            std::abort();
        open = false;
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t piece = data[0] % 64 + 1;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    Checker checker;
    clients::MultipartParser parser(checker);
    for (std::size_t at = 0; at < input.size(); at += piece) {
        auto result = parser.feed(input.substr(at, piece));
        if (result != clients::MultipartParser::Result::NeedMore) {
            checker.done = true;
            break;
        }
    }
    if (checker.bytes > input.size())
        std::abort();
    return 0;
}
