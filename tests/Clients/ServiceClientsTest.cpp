/*
 * Tests the parsers and signers behind the service clients, then one client against a local
 * scripted server. XMLNode parsing and key-path lookup come first, since FlickrAPIRequest answers,
 * TwitVidAnswer and GData feeds are all read from its trees. Signing checks compare against fixed
 * expected values, form encoding and the upload's acknowledged offset are checked case by case,
 * and the last test makes sure an answer with no end fails with a URL error rather than being read
 * without limit.
 */
#include "Clients/FlickrAPIContext.h"
#include "Clients/FlickrAPIRequest.h"
#include "Clients/FormEncoding.h"
#include "Clients/GDataEntry.h"
#include "Clients/GDataUpload.h"
#include "Clients/TwitVidAnswer.h"
#include "Clients/TwitVidClient.h"
#include "Clients/XMLNode.h"
#include "Platform/Foundation/HTTPTestServers.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLError.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(XMLNodeTest, KeyPathsReachTextsAndAttributes)
{
    auto rsp = XMLNode::parse(
        R"(<rsp stat="ok"><auth><token>45-76</token><user nsid="1@N0" username="bob"/></auth></rsp>)");
    ASSERT_TRUE(rsp);
    // Dotted paths walk child elements; the last part may name an attribute as well as a child
    // whose text is wanted.
    EXPECT_EQ(rsp->valueForKeyPath("auth.token"), "45-76");
    EXPECT_EQ(rsp->valueForKeyPath("auth.user.username"), "bob");
    // A missing step anywhere in the path gives nullopt rather than an empty string.
    EXPECT_EQ(rsp->valueForKeyPath("auth.user.missing"), std::nullopt);
    EXPECT_EQ(rsp->valueForKeyPath("nothing.here"), std::nullopt);
}

TEST(XMLNodeTest, EntitiesAndDeepDocumentsAreRefused)
{
    std::string deep;
    // 200 nested elements are more than parse accepts, so the whole document is refused.
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    for (int i = 0; i < 200; ++i)
        deep += "</a>";
    EXPECT_FALSE(XMLNode::parse(deep));
    auto external = XMLNode::parse(R"(<!DOCTYPE r [<!ENTITY e SYSTEM "file:///etc/hostname">]><r>&e;</r>)");
    // The parser may refuse the document or accept it; either way the entity must not be replaced
    // by the named file's content.
    if (external)
        EXPECT_TRUE(external->text().empty());
}

TEST(FlickrAPIContextTest, CallsAreSignedAsTheServiceChecksThem)
{
    FlickrAPIContext context("abcdef0123456789abcdef0123456789", "0123456789abcdef");
    // hashlib.md5(secret + "api_key" + key + "perms" + "write").
    EXPECT_EQ(
        context.signature({ { "perms", "write" }, { "api_key", context.key() } }), "2030957039b80e4c6b4fd1de4740b5c2");
    context.setAuthToken("tok");
    // signedParameters appends api_sig last; signing the returned list again must give that same
    // value even with the api_sig entry in it.
    auto signedParameters = context.signedParameters({ { "method", "flickr.auth.checkToken" } });
    EXPECT_EQ(signedParameters.back().first, "api_sig");
    EXPECT_EQ(signedParameters.back().second, context.signature(signedParameters));
}

TEST(FlickrAPIRequestTest, AnswersAreResponsesOrTheirErrorCodes)
{
    // A stat of "ok" gives a response; "fail" gives none, but the err element's code and message.
    EXPECT_TRUE(FlickrAPIRequest::readAnswer(R"(<rsp stat="ok"><photoid>7</photoid></rsp>)").response);
    auto failed = FlickrAPIRequest::readAnswer(R"(<rsp stat="fail"><err code="98" msg="Invalid auth token"/></rsp>)");
    EXPECT_FALSE(failed.response);
    EXPECT_EQ(failed.code, 98);
    EXPECT_EQ(failed.message, "Invalid auth token");
    // A document that is not an rsp gives no response either.
    EXPECT_FALSE(FlickrAPIRequest::readAnswer("<html>busy</html>").response);
}

// The video service's answers: the status in the root's attribute (or, in older answers, a child),
// a failure's code and text from its err element, the other children as texts.
TEST(TwitVidAnswerTest, AnswersGiveStatusIdsAndFailures)
{
    struct Case {
        const char* xml;
        std::vector<std::pair<const char*, const char*>> entries;
    };
    const std::vector<Case> cases = {
        { R"(<rsp status="ok"><status_id>1111</status_id><token>abc</token></rsp>)",
            { { "status", "ok" }, { "status_id", "1111" }, { "token", "abc" } } },
        { R"(<rsp status="fail"><err code="1001" msg="Invalid token"/></rsp>)",
            { { "status", "fail" }, { "error_code", "1001" }, { "error", "Invalid token" } } },
        { "<rsp><status>fail</status><error>Not signed in</error></rsp>",
            { { "status", "fail" }, { "error", "Not signed in" } } },
    };
    for (const auto& c : cases) {
        auto answer = TwitVidAnswer::parse(c.xml);
        ASSERT_TRUE(answer) << c.xml;
        // Comparing sizes makes sure no entries beyond the expected ones appear.
        EXPECT_EQ(answer->size(), c.entries.size()) << c.xml;
        for (const auto& [key, value] : c.entries)
            EXPECT_EQ(answer->get(key).stringValue(), value) << c.xml << " " << key;
    }
    EXPECT_FALSE(TwitVidAnswer::parse("<html>busy</html>"));
}

TEST(FormEncodingTest, ValuesAreEscapedWhole)
{
    // Reserved characters including "/" are escaped, and non-ASCII text goes out as
    // percent-escaped UTF-8 bytes.
    EXPECT_EQ(percentEncoded("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
    // A query already in the address is kept and the new pair appended after "&".
    EXPECT_EQ(addressWithQuery("https://h/p?x=1", { { "q", "a&b" } }), "https://h/p?x=1&q=a%26b");
}

TEST(GDataUploadTest, TheServicesRangeGivesTheNextOffset)
{
    struct Case {
        std::optional<std::string> range;
        std::optional<std::uint64_t> next;
    };
    const Case cases[] = {
        { std::nullopt, 0 },
        { "bytes=0-499999", 500000 },
        { "bytes=0-0", 1 },
        { "bytes=5-10", std::nullopt },
        { "bytes=0-", std::nullopt },
        { "bytes=0-12x", std::nullopt },
    };
    for (const auto& test : cases) {
        auto url = platform::URL::parse("https://h/");
        // Each case builds a 308 answer with an empty body, adding the Range field only when the
        // case has one.
        GDataAnswer answer { platform::URLResponse { *url, 308, {}, std::nullopt }, "" };
        if (test.range)
            answer.response.headerFields.emplace_back("Range", *test.range);
        EXPECT_EQ(GDataUpload::acknowledgedOffset(answer), test.next) << test.range.value_or("none");
    }
}

TEST(GDataEntryTest, FeedsGiveTheirEntriesAndLinks)
{
    auto feed = XMLNode::parse(
        R"(<feed xmlns="http://www.w3.org/2005/Atom" xmlns:gphoto="http://schemas.google.com/photos/2007">
        <link rel="http://schemas.google.com/g/2005#post" href="https://h/post"/><link rel="next" href="https://h/p2"/>
        <entry><title>Quorvel &amp; co</title><gphoto:access>private</gphoto:access></entry></feed>)");
    ASSERT_TRUE(feed);
    auto read = GDataFeed::fromXML(*feed);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 1u);
    // "&amp;" in the title is decoded, and the prefixed access element is read even with the
    // feed's default namespace set.
    EXPECT_EQ(read->entries[0].title, "Quorvel & co");
    EXPECT_EQ(read->entries[0].access, "private");
    // The post and next links are picked out by their rel values.
    EXPECT_EQ(read->postLink, "https://h/post");
    EXPECT_EQ(read->nextLink, "https://h/p2");
    // albumXML escapes the "<" in the title, so the entry parses and gives the title back
    // unchanged.
    auto album = XMLNode::parse(GDataEntry::albumXML("A<b", "Created now", "private"));
    ASSERT_TRUE(album);
    EXPECT_EQ(GDataEntry::fromXML(*album).title, "A<b");
}

}

namespace {

class TwitVidFailures : public TwitVidClientDelegate {
public:
    // Records whether the request answered, or which failure ended it.
    void twitVidRequestDidAnswer(TwitVidRequest&, const platform::Dictionary&) override { answered = true; }
    void twitVidRequestDidFail(TwitVidRequest&, const TwitVidFailure& failure) override { failed = failure; }

    bool answered = false;
    std::optional<TwitVidFailure> failed;
};

}

// An answer far longer than any of the service's is not read for ever: the request stops and fails.
TEST(TwitVidClientTest, AnAnswerWithoutEndIsCutOff)
{
    // The server reads the request head, then sends a head and an opening rsp tag and keeps
    // writing until the client closes.
    pelmo::test::ScriptedServer endless([](asio::ip::tcp::socket& socket, int) {
        (void)pelmo::test::readHead(socket);
        pelmo::test::writeUntilClosed(
            socket, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n<rsp>");
    });
    auto failures = std::make_shared<TwitVidFailures>();
    auto client = TwitVidClient::create("http://127.0.0.1:" + std::to_string(endless.port()) + "/api", failures);
    auto request = client->authenticate("OAuth oauth_token=\"t\"", "http://127.0.0.1/verify_credentials.xml");
    ASSERT_TRUE(request);
    // Waits up to 60 s for either outcome; a failure is expected.
    EXPECT_TRUE(platform::RunLoop::current().runUntil([&] { return failures->failed || failures->answered; }, 60));
    ASSERT_TRUE(failures->failed);
    EXPECT_EQ(failures->failed->domain, "URLError");
    // The cut-off shows as the URLError code for data longer than the allowed maximum.
    EXPECT_EQ(failures->failed->code, platform::URLError::dataLengthExceedsMaximum);
    // Whatever happened, the server's connection ends before the server does.
    request->stop();
}
