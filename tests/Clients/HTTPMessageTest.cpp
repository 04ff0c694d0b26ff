/*
 * Tests HTTPMessage's parsing of request heads and its serialising of responses. appendBytes
 * reports whether the head needs more bytes, is complete, was refused or is too large, and sets
 * consumed to the bytes it took, so a caller can hand the rest to the body. Cases check
 * byte-at-a-time feeding, malformed lines, limits on line length and line count, and merging of
 * header fields whose names differ only in case.
 */
#include "Clients/HTTPMessage.h"

#include <gtest/gtest.h>

using clients::HTTPMessage;

namespace {

HTTPMessage::Result feed(HTTPMessage& message, std::string_view bytes, std::size_t& consumed)
{
    return message.appendBytes(bytes, consumed);
}

}

TEST(HTTPMessage, ReadsAHeadAndLeavesTheBodyUnconsumed)
{
    auto message = HTTPMessage::request();
    std::string wire = "POST /photos?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length:  5 \r\n\r\nhello";
    std::size_t consumed = 0;
    ASSERT_EQ(feed(message, wire, consumed), HTTPMessage::Result::Complete);
    // consumed stops right after the blank line, leaving the five body bytes; the spaces around
    // "5" are trimmed from the value.
    EXPECT_EQ(wire.substr(consumed), "hello");
    EXPECT_EQ(message.method(), "POST");
    EXPECT_EQ(message.target(), "/photos?x=1");
    EXPECT_EQ(message.version(), "HTTP/1.1");
    // Field names are looked up without regard to case.
    EXPECT_EQ(message.headerField("content-length"), "5");
    EXPECT_FALSE(message.headerField("Range"));
}

TEST(HTTPMessage, AHeadSplitAtEveryByteReadsTheSame)
{
    auto message = HTTPMessage::request();
    // A blank line before the request line is accepted, and each one-byte feed is taken whole even
    // before the head is complete.
    std::string wire = "\r\nGET / HTTP/1.0\r\nRange: bytes=0-1\r\n\r\n";
    HTTPMessage::Result result = HTTPMessage::Result::NeedMore;
    for (char c : wire) {
        std::size_t consumed = 0;
        result = feed(message, std::string_view(&c, 1), consumed);
        EXPECT_EQ(consumed, 1u);
    }
    EXPECT_EQ(result, HTTPMessage::Result::Complete);
    EXPECT_EQ(message.version(), "HTTP/1.0");
    EXPECT_EQ(message.headerField("RANGE"), "bytes=0-1");
}

TEST(HTTPMessage, RefusesWhatCannotBeARequestHead)
{
    struct Case {
        const char* wire;
        HTTPMessage::Result expected;
    };
    const Case cases[] = {
        { "GET /\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / HTTP/1.1 extra\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET  / HTTP/1.1\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / FTP/1.1\r\n\r\n", HTTPMessage::Result::Bad },
        { "G(T / HTTP/1.1\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / HTTP/1.1\n\n", HTTPMessage::Result::Bad },
        { "GET /a\x01 HTTP/1.1\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / HTTP/1.1\r\nNo colon\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / HTTP/1.1\r\nBad name: x\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", HTTPMessage::Result::Bad },
        { "GET / HTTP/1.1\r\nX: a\x7f\r\n\r\n", HTTPMessage::Result::Bad },
    };
    for (const Case& testCase : cases) {
        auto message = HTTPMessage::request();
        std::size_t consumed = 0;
        EXPECT_EQ(feed(message, testCase.wire, consumed), testCase.expected) << testCase.wire;
    }
    auto nul = HTTPMessage::request();
    std::size_t consumed = 0;
    // The explicit length keeps the NUL inside the view; as a C string the input would end at it.
    EXPECT_EQ(feed(nul, std::string_view("GET / HTTP/1.1\r\nX: \0\r\n\r\n", 23), consumed), HTTPMessage::Result::Bad);
}

TEST(HTTPMessage, LimitsLineLengthAndLineCount)
{
    std::size_t consumed = 0;
    auto longest = HTTPMessage::request();
    // "GET /" is 5 bytes and " HTTP/1.1\r\n" 11, so this line is exactly maxLineLength and is
    // taken; the next, one byte longer, is TooLarge.
    std::string fits = "GET /" + std::string(HTTPMessage::maxLineLength - 16, 'a') + " HTTP/1.1\r\n";
    ASSERT_EQ(fits.size(), HTTPMessage::maxLineLength);
    EXPECT_EQ(feed(longest, fits, consumed), HTTPMessage::Result::NeedMore);

    auto tooLong = HTTPMessage::request();
    std::string over = "GET /" + std::string(HTTPMessage::maxLineLength - 15, 'a') + " HTTP/1.1\r\n";
    EXPECT_EQ(feed(tooLong, over, consumed), HTTPMessage::Result::TooLarge);

    auto manyLines = HTTPMessage::request();
    std::string head = "GET / HTTP/1.1\r\n";
    // A request line plus maxLines fields is maxLines + 1 lines with no end yet, past the count.
    for (std::size_t i = 0; i < HTTPMessage::maxLines; ++i)
        head += "X: y\r\n";
    EXPECT_EQ(feed(manyLines, head, consumed), HTTPMessage::Result::TooLarge);

    // A head that ends right at the limit is whole, so it can be answered.
    auto atLimit = HTTPMessage::request();
    std::string full = "GET / HTTP/1.1\r\n";
    // A request line and maxLines - 1 fields make maxLines lines; the blank line after them gives
    // AtLineLimit, while one field fewer gives Complete.
    for (std::size_t i = 1; i < HTTPMessage::maxLines; ++i)
        full += "X: y\r\n";
    EXPECT_EQ(feed(atLimit, full + "\r\n", consumed), HTTPMessage::Result::AtLineLimit);
    auto belowLimit = HTTPMessage::request();
    EXPECT_EQ(feed(belowLimit, full.substr(0, full.size() - 6) + "\r\n", consumed), HTTPMessage::Result::Complete);
}

TEST(HTTPMessage, SerialisesAResponseWithOneFieldPerName)
{
    auto response = HTTPMessage::response(206);
    response.setHeaderField("Content-Length", "1");
    response.setHeaderField("content-length", "2");
    response.setHeaderField("Accept-Ranges", "bytes");
    // A field whose name matches an earlier one in any case replaces it in place, taking the new
    // spelling and value; 206 gets its reason phrase.
    EXPECT_EQ(response.serializedResponse(),
        "HTTP/1.1 206 Partial Content\r\ncontent-length: 2\r\nAccept-Ranges: bytes\r\n\r\n");
}
