/*
 * Parses a multipart body incrementally as a state machine: feed appends each chunk to a buffer
 * and runs step until it needs more bytes or is done, each step taking one delimiter line, one
 * head line, a stretch of content or the bytes after a delimiter. The delegate hears partDidBegin,
 * then partDidReceiveData any number of times, then partDidEnd, for each part. Once done, feed
 * returns the same result without reading.
 */
#include "Clients/MultipartParser.h"

#include <algorithm>

namespace clients {

// Every malformed input ends here; the buffer is dropped so nothing more is held.
MultipartParser::Result MultipartParser::fail()
{
    state_ = State::Done;
    result_ = Result::Bad;
    input_.clear();
    return result_;
}

MultipartParser::Result MultipartParser::feed(std::string_view bytes)
{
    if (state_ == State::Done)
        return result_;
    input_.append(bytes);
    // step returns false both when it needs bytes and when it has finished, so the state tells the
    // two apart.
    while (state_ != State::Done && step()) { }
    if (state_ == State::Done)
        input_.clear();
    return result_;
}

bool MultipartParser::step()
{
    std::string line;
    switch (state_) {
    case State::Delimiter:
        if (!takeLine(maxDelimiterLength, line))
            return false;
        // "--" and at least one more character, so "--" alone is refused.
        if (line.size() < 3 || line.compare(0, 2, "--") != 0) {
            fail();
            return false;
        }
        // The CR LF before each later delimiter belongs to the delimiter, not to the part's
        // content.
        marker_ = "\r\n" + line;
        state_ = State::Head;
        return true;
    case State::Head:
        if (!takeLine(maxHeadLineLength, line))
            return false;
        if (!line.empty())
            return takeHeadLine(line);
        // An empty line ends the head: the collected fields go to the delegate and are cleared for
        // the next part.
        ++parts_;
        delegate_.partDidBegin(head_);
        head_.clear();
        state_ = State::Body;
        return true;
    case State::Body:
        return takeBody();
    case State::AfterDelimiter:
        return takeAfterDelimiter();
    case State::Done:
        break;
    }
    return false;
}

// Takes one CR LF line off the input; false when it is not all there yet, or is not a line.
bool MultipartParser::takeLine(std::size_t limit, std::string& line)
{
    std::size_t end = input_.find("\r\n");
    if (end == std::string::npos) {
        // Without a CR LF, a buffer over limit plus one byte (room for a CR awaiting its LF) can
        // no longer become a line within the limit.
        if (input_.size() > limit + 1)
            fail();
        return false;
    }
    // A lone CR or LF before the first CR LF makes the line bad.
    if (end > limit || input_.find_first_of("\r\n") < end) {
        fail();
        return false;
    }
    line = input_.substr(0, end);
    input_.erase(0, end + 2);
    return true;
}

bool MultipartParser::takeHeadLine(const std::string& line)
{
    std::size_t colon = line.find(':');
    // A colon first means an empty name; a line beyond maxHeadLines fails too.
    if (colon == std::string::npos || colon == 0 || head_.size() == maxHeadLines) {
        fail();
        return false;
    }
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    head_.emplace_back(line.substr(0, colon), std::move(value));
    return true;
}

bool MultipartParser::takeBody()
{
    std::size_t found = input_.find(marker_);
    if (found == std::string::npos) {
        // Hold back only a tail that could still grow into a marker.
        std::size_t keep = std::min(input_.size(), marker_.size() - 1);
        while (keep > 0 && input_.compare(input_.size() - keep, keep, marker_, 0, keep) != 0)
            --keep;
        std::size_t ready = input_.size() - keep;
        if (ready > 0) {
            delegate_.partDidReceiveData(std::string_view(input_).substr(0, ready));
            input_.erase(0, ready);
        }
        return false;
    }
    if (found > 0)
        delegate_.partDidReceiveData(std::string_view(input_).substr(0, found));
    input_.erase(0, found + marker_.size());
    delegate_.partDidEnd();
    state_ = State::AfterDelimiter;
    return true;
}

bool MultipartParser::takeAfterDelimiter()
{
    if (input_.size() < 2)
        return false;
    // "--" right after a delimiter closes the body, and feed then drops whatever follows.
    if (input_.compare(0, 2, "--") == 0) {
        state_ = State::Done;
        result_ = Result::Complete;
        return false;
    }
    if (input_.compare(0, 2, "\r\n") != 0) {
        fail();
        return false;
    }
    input_.erase(0, 2);
    state_ = State::Head;
    return true;
}

}
