/*
 * Parses an HTTP/1.x response incrementally as a state machine that appendBytes drives. Head and
 * chunk lines pass through takeLineBytes, which enforces size and count limits, and takeLine
 * dispatches them by state. At the empty line, finishHead checks the framing fields, and startBody
 * then chooses no body, chunked, fixed length, or until close. Body bytes are not copied:
 * bodyPiece_ views the caller's buffer and is cleared at the next call. Any error moves to Failed,
 * which every later appendBytes or closeInput call reports as Bad.
 */
#include "Platform/Foundation/HTTPResponseParser.h"

#include "Platform/Foundation/HTTPText.h"

#include <algorithm>
#include <cctype>

namespace platform {

using namespace httptext;

namespace {

// Calls `each` with every trimmed, non-empty element of a comma-separated field value.
template <typename Each> void forEachListElement(std::string_view list, Each each)
{
    while (!list.empty()) {
        auto comma = list.find(',');
        auto element = trimmed(list.substr(0, comma));
        if (!element.empty())
            each(element);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<std::uint64_t> parsedLength(std::string_view text)
{
    // 18 digits cannot overflow 64 bits; no real body comes near that.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::optional<std::uint64_t> parsedChunkSize(std::string_view line)
{
    // Chunk extensions after ';' or a blank are ignored: "1a;name=x" gives 26. At most 15 hex
    // digits (60 bits) keeps value * 16 from overflowing.
    auto end = line.find_first_of("; \t");
    auto digits = line.substr(0, end);
    if (digits.empty() || digits.size() > 15)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        // A letter maps through its lowercase form: 'F' becomes 'f' - 'a' + 10 = 15.
        int digit = std::isxdigit(static_cast<unsigned char>(c)) ? (isDigit(c) ? c - '0' : std::tolower(c) - 'a' + 10)
                                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

}

HTTPResponseParser::Result HTTPResponseParser::appendBytes(std::string_view bytes, std::size_t& consumed)
{
    // Both are reset on each call, so a body piece from the previous call is never reported twice.
    consumed = 0;
    bodyPiece_ = {};
    if (!bytes.empty())
        receivedAnyByte_ = true;
    for (;;) {
        switch (state_) {
        case State::Failed:
            return Result::Bad;
        case State::Done:
            return Result::Complete;
        // finishHead returns HeadComplete with the framing still undecided; the next call decides
        // it here without consuming a byte.
        case State::StartBody:
            startBody();
            continue;
        case State::FixedBody:
        case State::ChunkData:
        case State::UntilClose:
            if (consumed == bytes.size())
                return Result::NeedMore;
            // A call hands back at most one body piece; the bytes after `consumed` are left for
            // the next call. The end of a chunk's data leads to ChunkDataEnd, which expects the
            // empty line after it.
            return takeBody(bytes, consumed, state_ == State::ChunkData ? State::ChunkDataEnd : State::Done);
        default:
            break;
        }
        std::optional<std::string> line;
        std::size_t taken = 0;
        auto result = takeLineBytes(bytes.substr(consumed), taken, line);
        consumed += taken;
        // takeLineBytes returns only NeedMore or TooLarge, and sets `line` only once a whole line
        // has arrived.
        if (result != Result::NeedMore)
            return fail(result);
        if (!line)
            return Result::NeedMore;
        // NeedMore keeps the loop reading lines; HeadComplete, Complete and Bad leave it.
        result = takeLine(*line);
        if (result != Result::NeedMore)
            return result;
    }
}

HTTPResponseParser::Result HTTPResponseParser::closeInput()
{
    // Only a body framed by close ends well at close; input that stops mid-head, mid-chunk or
    // short of Content-Length is a truncated response.
    if (state_ == State::UntilClose)
        state_ = State::Done;
    if (state_ == State::Done)
        return Result::Complete;
    return fail(Result::Bad);
}

std::optional<std::string> HTTPResponseParser::headerField(std::string_view name) const
{
    std::optional<std::string> value;
    for (const auto& [fieldName, fieldValue] : headers_) {
        if (!equalsIgnoringCase(fieldName, name))
            continue;
        // Repeated fields join in arrival order: "Connection: a" then "Connection: b" give "a, b".
        value = value ? *value + ", " + fieldValue : fieldValue;
    }
    return value;
}

bool HTTPResponseParser::keepsConnection() const
{
    if (state_ != State::Done || framedByClose_)
        return false;
    // HTTP/1.0 stays open only when keep-alive is asked for; HTTP/1.1 stays open unless close is
    // sent.
    if (version_ == "HTTP/1.0")
        return hasToken("Connection", "keep-alive");
    return !hasToken("Connection", "close");
}

HTTPResponseParser::Result HTTPResponseParser::takeLineBytes(
    std::string_view bytes, std::size_t& consumed, std::optional<std::string>& line)
{
    // Only head and trailer bytes count toward maxHeadLength; chunk-size lines meet only the
    // per-line limit.
    bool inHead = state_ == State::StatusLine || state_ == State::HeaderLines || state_ == State::Trailers;
    auto newline = bytes.find('\n');
    consumed = newline == std::string_view::npos ? bytes.size() : newline + 1;
    // Without a newline, `newline` is npos and the whole input is kept; otherwise the '\n' is left
    // out.
    line_.append(bytes.substr(0, std::min(consumed, newline)));
    if (inHead)
        headBytes_ += consumed;
    // Checked before the line ends, so an endless line fails instead of buffering without bound;
    // the +1 leaves room for a '\r' stripped below.
    if (line_.size() > maxLineLength + 1 || headBytes_ > maxHeadLength)
        return Result::TooLarge;
    if (newline == std::string_view::npos)
        return Result::NeedMore;
    if (!line_.empty() && line_.back() == '\r')
        line_.pop_back();
    if (line_.size() > maxLineLength || (inHead && ++lines_ > maxLines))
        return Result::TooLarge;
    // The clear gives line_ a known empty state, since a moved-from string's contents are
    // unspecified.
    line = std::move(line_);
    line_.clear();
    return Result::NeedMore;
}

HTTPResponseParser::Result HTTPResponseParser::takeLine(const std::string& line)
{
    switch (state_) {
    case State::StatusLine:
        return takeStatusLine(line);
    case State::HeaderLines:
        return line.empty() ? finishHead() : takeHeaderLine(line);
    case State::ChunkSize:
        return takeChunkSizeLine(line);
    case State::ChunkDataEnd:
        // The data of each chunk must be followed by an empty line.
        if (!line.empty())
            return fail(Result::Bad);
        state_ = State::ChunkSize;
        return Result::NeedMore;
    case State::Trailers:
        if (line.empty()) {
            state_ = State::Done;
            return Result::Complete;
        }
        // Trailer fields are checked as strictly as header fields, then dropped: nothing here asks
        // for them.
        return isFieldLine(line) ? Result::NeedMore : fail(Result::Bad);
    default:
        return fail(Result::Bad);
    }
}

HTTPResponseParser::Result HTTPResponseParser::takeStatusLine(const std::string& line)
{
    std::string_view text(line);
    // For "HTTP/1.1 200 OK", indexes 0 to 7 are the version, 8 is a space, 9 to 11 are the code,
    // and 12 must be a space unless the line ends there.
    bool versionOK = text.size() >= 12 && text.substr(0, 7) == "HTTP/1." && (text[7] == '0' || text[7] == '1')
        && text[8] == ' ' && isDigit(text[9]) && isDigit(text[10]) && isDigit(text[11])
        && (text.size() == 12 || text[12] == ' ') && isFieldValue(text);
    if (!versionOK)
        return fail(Result::Bad);
    // "404" gives 4 * 100 + 0 * 10 + 4 = 404; codes below 100, such as "099", are refused.
    status_ = (text[9] - '0') * 100 + (text[10] - '0') * 10 + (text[11] - '0');
    if (status_ < 100)
        return fail(Result::Bad);
    version_ = line.substr(0, 8);
    statusLine_ = line;
    state_ = State::HeaderLines;
    return Result::NeedMore;
}

HTTPResponseParser::Result HTTPResponseParser::takeHeaderLine(const std::string& line)
{
    // A folded line continues the field before it; a user agent reads the fold as one blank.
    if (line.front() == ' ' || line.front() == '\t') {
        // The line cannot be empty here, because takeLine sends an empty line to finishHead. "a"
        // folded with "  b" gives "a b"; a fold before any field fails.
        auto continuation = trimmed(line);
        if (headers_.empty() || !isFieldValue(continuation))
            return fail(Result::Bad);
        auto& value = headers_.back().second;
        value = std::string(trimmed(value + " " + std::string(continuation)));
        return Result::NeedMore;
    }
    if (!isFieldLine(line))
        return fail(Result::Bad);
    auto colon = line.find(':');
    headers_.emplace_back(line.substr(0, colon), std::string(trimmed(std::string_view(line).substr(colon + 1))));
    return Result::NeedMore;
}

bool HTTPResponseParser::isFieldLine(std::string_view line)
{
    auto colon = line.find(':');
    return colon != std::string_view::npos && isToken(line.substr(0, colon))
        && isFieldValue(trimmed(line.substr(colon + 1)));
}

HTTPResponseParser::Result HTTPResponseParser::finishHead()
{
    // headBytes_ and lines_ are not reset, so interim heads count toward the same limits as the
    // final head.
    if (status_ < 200) {
        // An interim answer (100 Continue, 103) comes before the real one. Nothing here asks to
        // switch protocols, so a 101 is not an answer we can use.
        if (status_ == 101)
            return fail(Result::Bad);
        headers_.clear();
        state_ = State::StatusLine;
        return Result::NeedMore;
    }
    if (!hasOneLocation())
        return fail(Result::Bad);
    for (const auto& [name, value] : headers_) {
        if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            // Only chunked is decoded here, and it must come last: a body in any other coding
            // would be handed on as if it were plain.
            std::string_view last;
            bool known = true;
            // Exactly one "chunked", placed last, passes: "gzip, chunked" fails on gzip, "chunked,
            // chunked" fails because `last` is already set, and an empty value fails because
            // `last` stays empty.
            forEachListElement(value, [&](std::string_view coding) {
                known = known && equalsIgnoringCase(coding, "chunked") && last.empty();
                last = coding;
            });
            if (!known || last.empty())
                return fail(Result::Bad);
            chunked_ = true;
            transferEncoded_ = true;
        }
        if (!equalsIgnoringCase(name, "Content-Length"))
            continue;
        bool valid = true;
        // Lists and repeated fields must agree: "5, 5" is 5, while "5, 6" fails.
        forEachListElement(value, [&](std::string_view element) {
            auto length = parsedLength(element);
            valid = valid && length && (!contentLength_ || *contentLength_ == *length);
            if (length)
                contentLength_ = length;
        });
        if (!valid || !contentLength_)
            return fail(Result::Bad);
    }
    // A transfer coding overrides any length the peer also claims.
    if (transferEncoded_)
        contentLength_.reset();
    headComplete_ = true;
    state_ = State::StartBody;
    return Result::HeadComplete;
}

bool HTTPResponseParser::hasOneLocation() const
{
    // Two different targets leave no way to tell which one the server meant.
    const std::string* first = nullptr;
    for (const auto& [name, value] : headers_) {
        if (!equalsIgnoringCase(name, "Location"))
            continue;
        // Identical repeated Location fields are allowed; only differing targets fail.
        if (first && *first != value)
            return false;
        first = &value;
    }
    return true;
}

void HTTPResponseParser::startBody()
{
    // HEAD answers, 204, 304 and a successful CONNECT never carry a body, whatever their framing
    // fields claim.
    bool noBody = kind_ == RequestKind::Head || status_ == 204 || status_ == 304
        || (kind_ == RequestKind::Connect && status_ < 300);
    if (noBody)
        state_ = State::Done;
    else if (chunked_)
        state_ = State::ChunkSize;
    else if (contentLength_) {
        remaining_ = *contentLength_;
        state_ = remaining_ == 0 ? State::Done : State::FixedBody;
    } else {
        // framedByClose_ keeps keepsConnection false, because only closing the connection can end
        // such a body.
        framedByClose_ = true;
        state_ = State::UntilClose;
    }
}

HTTPResponseParser::Result HTTPResponseParser::takeChunkSizeLine(const std::string& line)
{
    auto size = parsedChunkSize(line);
    if (!size)
        return fail(Result::Bad);
    remaining_ = *size;
    // A zero-size chunk ends the data, and trailers follow it.
    state_ = remaining_ == 0 ? State::Trailers : State::ChunkData;
    return Result::NeedMore;
}

HTTPResponseParser::Result HTTPResponseParser::takeBody(std::string_view bytes, std::size_t& consumed, State next)
{
    std::size_t available = bytes.size() - consumed;
    // With 10 bytes remaining and 4 available, the piece is 4 bytes, 6 remain and the state stays
    // the same; the cast cannot truncate, since the size is at most `available`.
    std::size_t size = state_ == State::UntilClose
        ? available
        : static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, available));
    bodyPiece_ = bytes.substr(consumed, size);
    consumed += size;
    if (state_ != State::UntilClose) {
        remaining_ -= size;
        if (remaining_ == 0)
            state_ = next;
    }
    return Result::BodyPiece;
}

HTTPResponseParser::Result HTTPResponseParser::fail(Result result)
{
    // Failure is sticky: appendBytes reports Bad from then on.
    state_ = State::Failed;
    return result;
}

bool HTTPResponseParser::hasToken(std::string_view name, std::string_view token) const
{
    bool found = false;
    // Works on the joined value, so a token in any repeated field counts, compared without regard
    // to case: "Connection: Keep-Alive" matches "keep-alive".
    auto value = headerField(name);
    if (value)
        forEachListElement(
            *value, [&](std::string_view element) { found = found || equalsIgnoringCase(element, token); });
    return found;
}

}
