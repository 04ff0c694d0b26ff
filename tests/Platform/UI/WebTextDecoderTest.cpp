/*
 * Checks how the bytes of a page or a style sheet become UTF-8 text: which encoding wins among a
 * byte order mark, the content type's charset, a <meta> in the first 1,024 bytes and the fallback;
 * how bytes invalid in it become U+FFFD; and when a decoder fed in pieces has seen enough to start
 * giving text. Each page case is fed whole, then one byte and three bytes at a time, and must come
 * out the same.
 */
#include "Platform/UI/WebTextDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using platform::WebTextDecoder;
using namespace std::string_literals;

namespace {

// Feeds the bytes in pieces of pieceBytes, the last one shorter when substr reaches the end, then
// appends what finish gives for anything still held back.
std::string decodeInPieces(const std::string& contentType, const std::string& bytes, std::size_t pieceBytes)
{
    WebTextDecoder decoder(contentType);
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes)
        text += decoder.decode(std::string_view(bytes).substr(at, pieceBytes));
    return text + decoder.finish();
}

// UTF-16 of ASCII text, little-endian.
std::string utf16le(std::string_view ascii)
{
    // Each ASCII byte becomes that byte followed by a zero byte: "ab" gives four bytes, a, 0, b,
    // 0.
    std::string bytes;
    for (char c : ascii)
        bytes += std::string { c, '\0' };
    return bytes;
}

std::string swapped(std::string bytes)
{
    // Swaps each pair of bytes, turning little-endian UTF-16 into big-endian; an odd last byte
    // stays where it is.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        std::swap(bytes[at], bytes[at + 1]);
    return bytes;
}

// The text the test expects for these bytes, one character per byte in the same order, is the
// string below.
const std::string windows1252High = "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                                    "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F";
const std::string windows1252HighText = "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ";

}

TEST(WebTextDecoderTest, ReadsAPageInTheEncodingABrowserPicks)
{
    // "café €" and a character beyond the first 65,536, in UTF-16.
    const std::string utf16 = utf16le("<p>caf") + "\xE9\0 \0\xAC\x20\x3D\xD8\x00\xDE"s;
    const std::string utf16Text = "<p>café €😀";
    const struct {
        const char* what;
        std::string contentType;
        std::string bytes;
        std::string text;
    } cases[] = {
        { "the header's Latin-1", "text/html; charset=iso-8859-1", "<p>caf\xE9 na\xEFve", "<p>café naïve" },
        { "ASCII read as windows-1252", "text/html;charset=\"US-ASCII\"", windows1252High, windows1252HighText },
        { "a UTF-16 mark", "text/html", "\xFF\xFE" + utf16, utf16Text },
        { "a big-endian mark over the header", "text/html; charset=iso-8859-1", "\xFE\xFF" + swapped(utf16),
            utf16Text },
        { "a UTF-8 mark over the header", "text/html; charset=iso-8859-1", "\xEF\xBB\xBF<p>caf\xC3\xA9", "<p>café" },
        { "a header with no charset", "text/html", "<p>caf\xC3\xA9", "<p>café" },
        { "no header at all", "", "<p>caf\xC3\xA9", "<p>café" },
        { "<meta charset>", "text/html", "<!DOCTYPE html><meta charset=\"windows-1252\"><p>caf\xE9",
            "<!DOCTYPE html><meta charset=\"windows-1252\"><p>café" },
        { "<meta http-equiv>", "",
            "<META HTTP-EQUIV=Content-Type CONTENT='text/html; Charset = \"ISO-8859-1\"'><p>\x93q\x94",
            "<META HTTP-EQUIV=Content-Type CONTENT='text/html; Charset = \"ISO-8859-1\"'><p>“q”" },
        { "a content without its http-equiv", "", "<meta content='text/html; charset=latin1'><p>caf\xC3\xA9",
            "<meta content='text/html; charset=latin1'><p>café" },
        { "a <meta> in a comment", "", "<!-- a > b <meta charset=latin1> --><p>caf\xC3\xA9",
            "<!-- a > b <meta charset=latin1> --><p>café" },
        { "a <meta> in another tag's attribute", "", "<img alt='<meta charset=latin1>'><p>caf\xC3\xA9",
            "<img alt='<meta charset=latin1>'><p>café" },
        { "a <meta> past the first 1,024 bytes", "", std::string(1024, ' ') + "<meta charset=latin1>caf\xC3\xA9",
            std::string(1024, ' ') + "<meta charset=latin1>café" },
        { "the header over a <meta>", "text/html; charset=utf-8", "<meta charset=latin1>caf\xC3\xA9",
            "<meta charset=latin1>café" },
        { "a <meta> after a label no browser knows", "text/html; charset=bogus", "<meta charset=latin1>caf\xE9",
            "<meta charset=latin1>café" },
        { "a <meta> claiming UTF-16", "", "<meta charset=utf-16>caf\xC3\xA9", "<meta charset=utf-16>café" },
        { "Shift_JIS", "", "<meta charset=shift_jis>\x93\xFA\x96\x7B\xFF", "<meta charset=shift_jis>日本\uFFFD" },
        { "bytes that are not UTF-8", "", "a\xE9 b\xC3", "a\uFFFD b\uFFFD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With pieces of three, the UTF-16 cases split their two-byte units across pieces, so a
        // unit must be held back and joined.
        for (std::size_t piece : { c.bytes.size(), std::size_t(1), std::size_t(3) }) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(decodeInPieces(c.contentType, c.bytes, piece), c.text);
        }
    }
}

// A page shows while it comes, so the text must start as soon as the bytes settle the encoding.
TEST(WebTextDecoderTest, GivesTextOnceTheBytesSettleTheEncoding)
{
    // A charset in the header, a whole <meta> or 1,024 bytes with none settle the encoding; a
    // <meta> cut short, a short page or half a mark leaves it open.
    const struct {
        const char* what;
        const char* contentType;
        std::string bytes;
        bool settled;
    } cases[] = {
        { "a charset in the header", "text/html; charset=utf-8", "<p>", true },
        { "a whole <meta>", "text/html", "<meta charset=latin1><p>", true },
        { "a <meta> cut short", "text/html", "<meta charset=latin1", false },
        { "too little to tell", "text/html", "<html><p>", false },
        { "the first 1,024 bytes", "text/html", std::string(1024, ' '), true },
        { "half a mark", "text/html; charset=utf-8", "\xFF", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WebTextDecoder decoder(c.contentType);
        // Each case's bytes go in as one piece.
        const auto text = decoder.decode(c.bytes);
        // Whether an encoding is chosen must match whether any text came back: before it decides,
        // the decoder holds the bytes and gives nothing.
        EXPECT_EQ(decoder.hasDecided(), c.settled);
        EXPECT_EQ(text.empty(), !c.settled);
    }
    // One that pauses before it says is read with what has come.
    WebTextDecoder paused("text/html");
    EXPECT_EQ(paused.decode("<p>caf\xC3\xA9"), "");
    // decideNow settles on what has come, here UTF-8 with no mark or charset, and gives back the
    // held text; bytes after it then come through at once.
    EXPECT_EQ(paused.decideNow(), "<p>café");
    EXPECT_EQ(paused.decode(" ok"), " ok");
}

TEST(WebTextDecoderTest, ReadsAStyleSheetInItsOwnEncodingElseThePages)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* contentType;
        const char* pageEncoding;
        std::string text;
    } cases[] = {
        { "the header's", ".caf\xE9{}", "text/css; charset=iso-8859-1", "UTF-8", ".café{}" },
        { "its @charset", "@charset \"iso-8859-1\";.caf\xE9{}", "text/css", "UTF-8",
            "@charset \"iso-8859-1\";.café{}" },
        { "the header's over its @charset", "@charset \"utf-8\";.caf\xE9{}", "text/css;charset=latin1", "UTF-8",
            "@charset \"utf-8\";.café{}" },
        { "a mark over the header", "\xEF\xBB\xBF.caf\xC3\xA9{}", "text/css; charset=latin1", "windows-1252",
            ".café{}" },
        { "the page's", ".caf\xE9{}", "text/css", "windows-1252", ".café{}" },
        { "the page's, for an @charset no browser knows", "@charset \"bogus\";.caf\xE9{}", "", "windows-1252",
            "@charset \"bogus\";.café{}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases give the sheet's order: a mark, then the header's charset, then its own
        // @charset, then the page's encoding, which also stands in for an @charset label no
        // browser knows.
        EXPECT_EQ(WebTextDecoder::decodeStyleSheet(c.bytes, c.contentType, c.pageEncoding), c.text);
    }
}
