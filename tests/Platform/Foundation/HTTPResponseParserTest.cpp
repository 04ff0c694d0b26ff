/*
 * Checks a streaming HTTP response parser by handing it byte strings in pieces and comparing what
 * it reports. The `parse` helper drives `appendBytes` in a loop, gathers body pieces, counts
 * finished heads and calls `closeInput` when a case models the peer closing. The table test runs
 * every case with pieces of 1 byte, 7 bytes and the whole input, so framing must not depend on
 * where reads split. The other tests cover folded fields, bytes left over for a following
 * response, merged repeated fields, size caps and `receivedAnyByte`.
 */
#include "Platform/Foundation/HTTPResponseParser.h"

#include <gtest/gtest.h>

using platform::HTTPResponseParser;
using Result = HTTPResponseParser::Result;
using Kind = HTTPResponseParser::RequestKind;

namespace {

// `last` is the final result, `body` joins every body piece, `heads` counts HeadComplete results
// and `leftover` is how many input bytes the parser never took.
struct Outcome {
    Result last = Result::NeedMore;
    std::string body;
    int heads = 0;
    std::size_t leftover = 0;
};

// Feeds `input` in pieces of `piece` bytes, then tells of the peer's close when `close` is set.
Outcome parse(HTTPResponseParser& parser, std::string_view input, std::size_t piece, bool close)
{
    Outcome outcome;
    // Each pass offers at most `piece` bytes and drops only what the parser reports as consumed,
    // so bytes it leaves are offered again. HeadComplete and BodyPiece keep the loop going, and
    // any other result besides NeedMore (Complete, Bad, TooLarge) ends it.
    while (true) {
        std::string_view chunk = input.substr(0, piece);
        std::size_t consumed = 0;
        outcome.last = parser.appendBytes(chunk, consumed);
        input.remove_prefix(consumed);
        if (outcome.last == Result::HeadComplete)
            ++outcome.heads;
        else if (outcome.last == Result::BodyPiece)
            outcome.body += parser.bodyPiece();
        else if (outcome.last != Result::NeedMore)
            break;
        // NeedMore with nothing left to offer ends the feed. With `close` set, the result of
        // `closeInput` replaces NeedMore, which is how the "until close" and truncation cases
        // reach their result.
        if (outcome.last == Result::NeedMore && input.empty()) {
            if (close)
                outcome.last = parser.closeInput();
            break;
        }
    }
    // For "length then next", the 8 bytes of "HTTP/1.1" after the 2-byte body are left here,
    // because the parser stops at the end of the first response.
    outcome.leftover = input.size();
    return outcome;
}

// `close` says whether the peer's close is reported once input runs out. `status`, `body` and
// `keeps` are the expected `statusCode`, gathered body and `keepsConnection`.
struct Case {
    const char* name;
    Kind kind;
    std::string input;
    bool close;
    Result result;
    int status;
    std::string body;
    bool keeps;
};

}

TEST(HTTPResponseParserTest, FramesBodiesAsThePeerAnnouncesThem)
{
    // The first chunk carries an extension that must be skipped. Size 1A is hex for 26, the whole
    // alphabet, so the body is 5 + 26 = 31 bytes. The trailer X-Sum follows the zero chunk.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "5;ext=1\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Sum: 1\r\n\r\n";
    // In the Bad cases, `body` holds what was delivered before the failure. For example,
    // "truncated length" announces 10 bytes, gets 5 and then a close, so "short" has already
    // arrived. Status 0 means the status line itself was rejected. The NUL case gives an explicit
    // length of 67, the full literal, so the string keeps the bytes after the embedded NUL. The 18
    // hex digits in "chunk size overflows" need 72 bits.
    const std::vector<Case> cases = {
        { "length", Kind::Ordinary, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Result::Complete, 200,
            "hello", true },
        { "length then next", Kind::Ordinary, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiHTTP/1.1", false,
            Result::Complete, 200, "hi", true },
        { "chunked", Kind::Ordinary, chunked, false, Result::Complete, 200, "helloabcdefghijklmnopqrstuvwxyz", true },
        { "chunked wins over length", Kind::Ordinary,
            "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false,
            Result::Complete, 200, "ok", true },
        { "until close", Kind::Ordinary, "HTTP/1.1 200 OK\r\n\r\nall of it", true, Result::Complete, 200, "all of it",
            false },
        { "head answer", Kind::Head, "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n", false, Result::Complete, 200, "",
            true },
        { "204", Kind::Ordinary, "HTTP/1.1 204 No Content\r\n\r\n", false, Result::Complete, 204, "", true },
        { "304", Kind::Ordinary, "HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n", false, Result::Complete, 304,
            "", true },
        { "connect", Kind::Connect, "HTTP/1.1 200 Connection established\r\n\r\n", false, Result::Complete, 200, "",
            true },
        { "interim answers skipped", Kind::Ordinary,
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\nHTTP/1.1 201 Created\r\n"
            "Content-Length: 0\r\n\r\n",
            false, Result::Complete, 201, "", true },
        { "1.0 closes", Kind::Ordinary, "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, Result::Complete, 200,
            "x", false },
        { "1.0 keep-alive", Kind::Ordinary, "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 1\r\n\r\nx",
            false, Result::Complete, 200, "x", true },
        { "close asked", Kind::Ordinary, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx", false,
            Result::Complete, 200, "x", false },
        { "bare LF", Kind::Ordinary, "HTTP/1.1 404 Not Found\nContent-Length: 1\n\nx", false, Result::Complete, 404,
            "x", true },
        { "truncated length", Kind::Ordinary, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true, Result::Bad,
            200, "short", false },
        { "truncated chunk", Kind::Ordinary, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", true,
            Result::Bad, 200, "abc", false },
        { "truncated head", Kind::Ordinary, "HTTP/1.1 200 OK\r\nContent-", true, Result::Bad, 200, "", false },
        { "lengths differ", Kind::Ordinary, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
            Result::Bad, 200, "", false },
        { "length not a number", Kind::Ordinary, "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, Result::Bad,
            200, "", false },
        { "chunk size not hex", Kind::Ordinary, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
            Result::Bad, 200, "", false },
        { "chunk size overflows", Kind::Ordinary,
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", false, Result::Bad, 200, "",
            false },
        { "chunk without CRLF", Kind::Ordinary,
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXX0\r\n\r\n", false, Result::Bad, 200, "ok",
            false },
        { "not HTTP", Kind::Ordinary, "SSH-2.0-x\r\n\r\n", false, Result::Bad, 0, "", false },
        { "HTTP/2 status line", Kind::Ordinary, "HTTP/2.0 200 OK\r\n\r\n", false, Result::Bad, 0, "", false },
        { "switching protocols", Kind::Ordinary, "HTTP/1.1 101 Switching\r\n\r\n", false, Result::Bad, 101, "", false },
        { "folded header", Kind::Ordinary, "HTTP/1.1 200 OK\r\nA: b\r\n c\r\nContent-Length: 0\r\n\r\n", false,
            Result::Complete, 200, "", true },
        { "fold before any field", Kind::Ordinary, "HTTP/1.1 200 OK\r\n c\r\n\r\n", false, Result::Bad, 200, "",
            false },
        { "NUL in a trailer", Kind::Ordinary,
            std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX: a\0b\r\n\r\n", 67),
            false, Result::Bad, 200, "ok", false },
        { "two different locations", Kind::Ordinary,
            "HTTP/1.1 302 Found\r\nLocation: /a\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n", false, Result::Bad, 302,
            "", false },
        { "the same location twice", Kind::Ordinary,
            "HTTP/1.1 302 Found\r\nLocation: /a\r\nLocation: /a\r\nContent-Length: 0\r\n\r\n", false, Result::Complete,
            302, "", true },
        { "unknown last coding", Kind::Ordinary, "HTTP/1.1 200 OK\r\nTransfer-Encoding: identityx\r\n\r\nbody", true,
            Result::Bad, 200, "", false },
        { "undecoded coding before chunked", Kind::Ordinary,
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false, Result::Bad, 200,
            "", false },
        { "control in value", Kind::Ordinary, std::string("HTTP/1.1 200 OK\r\nA: b\x01\r\n\r\n"), false, Result::Bad,
            200, "", false },
    };
    for (const auto& c : cases) {
        // One byte at a time splits every token, 7 splits at uneven points, and the full size
        // feeds everything in one call.
        for (std::size_t piece : { std::size_t(1), std::size_t(7), c.input.size() }) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            HTTPResponseParser parser(c.kind);
            auto outcome = parse(parser, c.input, piece, c.close);
            EXPECT_EQ(outcome.last, c.result);
            EXPECT_EQ(parser.statusCode(), c.status);
            EXPECT_EQ(outcome.body, c.body);
            EXPECT_EQ(parser.keepsConnection(), c.keeps);
            // Interim 1xx answers must not be reported as heads, so at most one HeadComplete is
            // seen per response.
            EXPECT_LE(outcome.heads, 1);
        }
    }
}

TEST(HTTPResponseParserTest, ReadsAFoldedFieldAsOneValueJoinedByABlank)
{
    HTTPResponseParser parser;
    // Pieces of 3 bytes split the continuation lines. Leading spaces and tabs on each fold
    // collapse into one blank, giving "first second third".
    parse(parser, "HTTP/1.1 200 OK\r\nX-Long: first\r\n \t second\r\n\tthird\r\nContent-Length: 0\r\n\r\n", 3, false);
    EXPECT_EQ(parser.headerField("X-Long"), "first second third");
}

TEST(HTTPResponseParserTest, LeavesTheNextResponseUnconsumedAndKeepsTheHead)
{
    HTTPResponseParser parser;
    // The 91-byte input arrives in pieces of 64, so the head spans two calls.
    auto outcome = parse(parser,
        "HTTP/1.1 200 Fine Thanks\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nContent-Length: 2\r\n\r\nhiHTTP/1.1", 64,
        false);
    EXPECT_EQ(outcome.last, Result::Complete);
    EXPECT_EQ(outcome.leftover, 8u);
    EXPECT_EQ(parser.statusLine(), "HTTP/1.1 200 Fine Thanks");
    // Both cookie lines are found with a third spelling of the name, so lookup ignores case, and
    // repeated values join in order with ", ".
    EXPECT_EQ(parser.headerField("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(parser.contentLength(), 2u);
    // A field that never appeared tests false rather than giving an empty value.
    EXPECT_FALSE(parser.headerField("Location"));
}

TEST(HTTPResponseParserTest, CapsLinesAndTheHead)
{
    // None of these inputs ever ends its head or chunk line. Each is over a cap only by length or
    // count: a field line longer than `maxLineLength`, `maxLines` + 1 field lines after the status
    // line, a head of 4000-byte fields grown past `maxHeadLength`, and a chunk-size line whose
    // extension exceeds `maxLineLength`.
    const std::string longLine = "HTTP/1.1 200 OK\r\nA: " + std::string(HTTPResponseParser::maxLineLength, 'x');
    std::string manyLines = "HTTP/1.1 200 OK\r\n";
    for (std::size_t i = 0; i <= HTTPResponseParser::maxLines; ++i)
        manyLines += "A: b\r\n";
    std::string bigHead = "HTTP/1.1 200 OK\r\n";
    while (bigHead.size() <= HTTPResponseParser::maxHeadLength)
        bigHead += "A: " + std::string(4000, 'y') + "\r\n";
    const std::string longChunkLine = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;"
        + std::string(HTTPResponseParser::maxLineLength, 'e');
    for (const auto& input : { longLine, manyLines, longChunkLine }) {
        HTTPResponseParser parser;
        EXPECT_EQ(parse(parser, input, 4096, false).last, Result::TooLarge);
    }
    HTTPResponseParser parser;
    EXPECT_EQ(parse(parser, bigHead, 4096, false).last, Result::TooLarge);
}

TEST(HTTPResponseParserTest, TellsAboutTheFirstByte)
{
    HTTPResponseParser parser;
    std::size_t consumed = 0;
    // An empty append does not count as a byte. The single "H" flips `receivedAnyByte` even though
    // the result is still NeedMore.
    EXPECT_EQ(parser.appendBytes("", consumed), Result::NeedMore);
    EXPECT_FALSE(parser.receivedAnyByte());
    EXPECT_EQ(parser.appendBytes("H", consumed), Result::NeedMore);
    EXPECT_TRUE(parser.receivedAnyByte());
}
