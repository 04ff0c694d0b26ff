#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clients {

// Reads a multipart/form-data body as it streams in, chunk by chunk, without ever holding a
// part's content: each part's head is handed over whole, its bytes as they come. The delimiter
// is the body's first line; a part ends where CR LF and the delimiter follow.
class MultipartParser {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void partDidBegin(const Fields& head) = 0;
        virtual void partDidReceiveData(std::string_view bytes) = 0;
        virtual void partDidEnd() = 0;
    };

    enum class Result {
        NeedMore, // the closing delimiter has not come yet
        Complete, // the closing delimiter has come; anything after it is ignored
        Bad, // the bytes cannot be a multipart body
    };

    static constexpr std::size_t maxDelimiterLength = 200;
    static constexpr std::size_t maxHeadLineLength = 2048;
    static constexpr std::size_t maxHeadLines = 16;

    explicit MultipartParser(Delegate& delegate)
        : delegate_(delegate)
    {
    }

    Result feed(std::string_view bytes);
    Result result() const { return result_; }
    std::size_t partCount() const { return parts_; }

private:
    enum class State { Delimiter, Head, Body, AfterDelimiter, Done };

    Result fail();
    // One step on the buffered input; false when it needs more bytes.
    bool step();
    bool takeLine(std::size_t limit, std::string& line);
    bool takeHeadLine(const std::string& line);
    bool takeBody();
    bool takeAfterDelimiter();

    Delegate& delegate_;
    State state_ = State::Delimiter;
    Result result_ = Result::NeedMore;
    std::string marker_; // CR LF and the delimiter
    std::string input_; // bytes not yet taken: a line being read, or a tail that may begin a marker
    Fields head_;
    std::size_t parts_ = 0;
};

}
