#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterEngine.h"
#include "../TwitterStandInSignIn.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/TwitterServiceSettings.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterHTTPURLConnection.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterMiscParser.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterOAuthEngine.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterStatusesParser.h"
#include "Platform/Foundation/HTTPTestServers.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

using namespace pelmo::test;

namespace {

// Everything the engine tells its delegate, in order.
class Recorder : public ZWTwitterOAuthEngineDelegate {
public:
    // The success call comes first in each passing case, before the call that carries the records,
    // so events[0] is "succeeded" there.
    void requestSucceeded(const std::string&) override { events.push_back("succeeded"); }
    void requestFailedWithError(const std::string&, const ZWTwitterError& error) override
    {
        // Written as "failed <domain> <code>", for example "failed HTTP 401", so tests can compare
        // the whole string or just its start.
        events.push_back("failed " + error.domain + " " + std::to_string(error.code));
    }
    void statusesReceivedForRequest(const ZWTwitterRecords& r, const std::string&) override { take("statuses", r); }
    void userInfoReceivedForRequest(const ZWTwitterRecords& r, const std::string&) override { take("users", r); }
    void followUserInfoReceivedForRequest(const ZWTwitterRecords& r, const std::string&) override { take("follow", r); }
    void directMessagesReceivedForRequest(const ZWTwitterRecords& r, const std::string&) override
    {
        take("messages", r);
    }
    void miscInfoReceivedForRequest(const ZWTwitterRecords& r, const std::string&) override { take("misc", r); }
    // Only this flag ends run's wait; Recorder never clears it itself, so run resets it before
    // each operation.
    void connectionFinished(const std::string&) override { finished = true; }

    // Logs the kind with the record count, for example "statuses 2", and keeps only the latest
    // records, replacing any earlier ones.
    void take(const std::string& kind, const ZWTwitterRecords& r)
    {
        events.push_back(kind + " " + std::to_string(r.size()));
        records = r;
    }

    std::vector<std::string> events;
    ZWTwitterRecords records;
    bool finished = false;
};

class ZWTwitterEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(servicesStandIn());
        recorder_ = std::make_shared<Recorder>();
        engine_ = ZWTwitterOAuthEngine::OAuthEngineWithDelegate(recorder_);
        ASSERT_TRUE(twitter_test::signIn(*engine_));
    }

    // Runs one operation to its end; answers the stand-in's log entry of it.
    platform::Dictionary run(const std::function<ZWTwitterEngine::Identifier(ZWTwitterEngine&)>& operation)
    {
        // Takes the log size first so that only entries written during this operation are looked
        // at afterwards.
        const auto before = standInLogSize();
        recorder_->events.clear();
        recorder_->finished = false;
        // An empty identifier means nothing was sent, so the wait that follows would then only run
        // out its limit of 30.
        EXPECT_TRUE(operation(*engine_));
        EXPECT_TRUE(runMainUntil([&] { return recorder_->finished; }, 30));
        auto entries = standInLogSince(before);
        // The last entry logged since the start is the one returned; with none, an empty
        // dictionary stands in rather than dereferencing nothing.
        return entries.empty() ? platform::Dictionary {} : *entries.back().dictionary();
    }

    TestHome home_;
    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<ZWTwitterOAuthEngine> engine_;
};

std::string field(const platform::Dictionary& entry, std::string_view key)
{
    return entry.get(key).stringValue();
}

// The query's fields by name, whatever order the log keeps them in.
std::string queryText(const platform::Dictionary& entry)
{
    std::vector<std::string> fields;
    // Each query value is an array, and only its first element is used; an entry with no query
    // gives "".
    if (const auto* query = entry.get("query").dictionary()) {
        for (std::size_t i = 0; i < query->size(); ++i)
            fields.push_back(query->keyAt(i) + "=" + (*query->valueAt(i).array())[0].stringValue());
    }
    // Sorting the "name=value" pieces makes the order fixed: since_id=5, page=2 and count=20 come
    // out as "count=20&page=2&since_id=5".
    std::sort(fields.begin(), fields.end());
    std::string text;
    for (const auto& f : fields)
        text += (text.empty() ? "" : "&") + f;
    return text;
}

}

// Each kind of operation: the method, path and query (as the stand-in lists it, by name) it sends, that the stand-in
// found its OAuth signature good (form bodies included), and which delegate operation hears the answer.
TEST_F(ZWTwitterEngineTest, OperationsSendSignedRequestsAndReachTheirDelegateOperation)
{
    // answer is the expected second delegate event, after "succeeded".
    struct Case {
        const char* name;
        std::function<ZWTwitterEngine::Identifier(ZWTwitterEngine&)> operation;
        const char* method;
        const char* path;
        const char* query;
        const char* answer;
    };
    // A zero argument is expected to leave its field out of the query: the timeline case sends no
    // maximum ID, and the user timeline with all zeros sends an empty query. The email case
    // expects "+" to arrive as a plus, not as a blank.
    const std::vector<Case> cases = {
        { "timeline", [](auto& e) { return e.getFollowedTimelineSinceIDWithMaximumIDStartingAtPageCount(5, 0, 2, 20); },
            "GET", "/twitter/1/statuses/friends_timeline.xml", "count=20&page=2&since_id=5", "statuses 2" },
        { "user timeline", [](auto& e) { return e.getUserTimelineForSinceIDStartingAtPageCount("bob", 0, 0, 0); },
            "GET", "/twitter/1/statuses/user_timeline/bob.xml", "", "statuses 2" },
        { "update", [](auto& e) { return e.sendUpdate("Hello & good day"); }, "POST", "/twitter/1/statuses/update.xml",
            "", "statuses 1" },
        { "follow", [](auto& e) { return e.enableUpdatesFor("someone"); }, "POST",
            "/twitter/1/friendships/create/someone.xml", "", "follow 1" },
        { "unfollow", [](auto& e) { return e.disableUpdatesFor("someone"); }, "POST",
            "/twitter/1/friendships/destroy/someone.xml", "", "follow 1" },
        { "user", [](auto& e) { return e.getUserInformationForEmail("a+b@example.com"); }, "GET",
            "/twitter/1/users/show.xml", "email=a+b@example.com", "users 1" },
        { "credentials", [](auto& e) { return e.checkUserCredentials(); }, "GET",
            "/twitter/1/account/verify_credentials.xml", "", "users 1" },
        { "messages", [](auto& e) { return e.getDirectMessagesSinceIDStartingAtPage(0, 3); }, "GET",
            "/twitter/1/direct_messages.xml", "page=3", "messages 1" },
        { "rate limit", [](auto& e) { return e.getRateLimitStatus(); }, "GET",
            "/twitter/1/account/rate_limit_status.xml", "", "misc 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = run(c.operation);
        EXPECT_EQ(field(entry, "method"), c.method);
        EXPECT_EQ(field(entry, "path"), c.path);
        EXPECT_EQ(queryText(entry), c.query);
        EXPECT_EQ(field(entry, "verdict"), "ok");
        // An ASSERT inside the loop stops the remaining cases at the first one with the wrong
        // number of events.
        ASSERT_EQ(recorder_->events.size(), 2u) << testing::PrintToString(recorder_->events);
        EXPECT_EQ(recorder_->events[0], "succeeded");
        EXPECT_EQ(recorder_->events[1], c.answer);
    }
}

// A status is cut to 140 characters, never inside a character; the stand-in refuses longer ones.
TEST_F(ZWTwitterEngineTest, UpdateIsCutTo140CharactersWholeOnes)
{
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "\xC3\xA9"; // é, two bytes each
    run([&](ZWTwitterEngine& e) { return e.sendUpdate(text); });
    ASSERT_EQ(recorder_->records.size(), 1u);
    EXPECT_EQ(recorder_->records[0].get("text").stringValue(), text.substr(0, 280));

    // The third input is 139 characters plus two three-byte ones, 141 in all; cutting keeps one
    // three-byte character whole, for 140, rather than splitting bytes.
    const std::vector<std::pair<std::string, std::string>> cuts = { { "abc", "abc" },
        { std::string(141, 'x'), std::string(140, 'x') },
        { std::string(139, 'x') + "\xE2\x82\xAC\xE2\x82\xAC", std::string(139, 'x') + "\xE2\x82\xAC" } };
    for (const auto& [in, out] : cuts)
        EXPECT_EQ(ZWTwitterEngine::cutToCharacters(in, 140), out);
}

// The answers that are no records: not modified, refused, failed, and not XML.
TEST_F(ZWTwitterEngineTest, FailuresAndNotModified)
{
    // Cases: 304 counts as success with zero statuses, 401 and 503 fail in the HTTP domain, and
    // malformed XML succeeds at the HTTP level before its parsing fails.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        { "304", { "succeeded", "statuses 0" } },
        { "401", { "failed HTTP 401" } },
        { "503", { "failed HTTP 503" } },
        { "malformed", { "succeeded", "failed XMLParser" } },
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(servicesStandIn()->fail("twitter", code));
        // Cleared so the check below sees only records from this case's request.
        recorder_->records.clear();
        run([](ZWTwitterEngine& e) { return e.getPublicTimeline(); });
        ASSERT_EQ(recorder_->events.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(recorder_->events[i].starts_with(expected[i])) << recorder_->events[i];
        EXPECT_TRUE(recorder_->records.empty());
    }
}

// The OAuth engine keeps the engine's own client fields: its name, version and home page in the
// headers, its source token in every form body (the stand-in's status names its source).
TEST_F(ZWTwitterEngineTest, RequestsCarryTheEnginesOwnClientFields)
{
    auto entry = run([](ZWTwitterEngine& e) { return e.sendUpdate("Who sent this?"); });
    const auto* headers = entry.get("headers").dictionary();
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->get("X-Twitter-Client").stringValue(), "ZWTwitterEngine");
    EXPECT_EQ(headers->get("X-Twitter-Client-Version").stringValue(), "1.0");
    EXPECT_EQ(headers->get("X-Twitter-Client-URL").stringValue(), engine_->clientURL());
    ASSERT_EQ(recorder_->records.size(), 1u);
    EXPECT_EQ(recorder_->records[0].get("source").stringValue(), "zwtwitterengine");
}

// A picture's address is sent escaped: blanks and letters beyond ASCII become escapes, an escape
// already there stays one.
TEST_F(ZWTwitterEngineTest, PictureAddressesAreEscaped)
{
    const std::string base = TwitterServiceSettings::apiURL() + "/pictures/";
    auto entry = run([&](ZWTwitterEngine& e) { return e.getImageAtURL(base + "a b\xC3\xA9%41.png"); });
    // The blank becomes %20, the two bytes of é become %C3%A9, and the existing %41 stays as it
    // is, neither decoded nor escaped again as %2541.
    EXPECT_EQ(field(entry, "path"), "/twitter/1/pictures/a%20b%C3%A9%41.png");
}

// An answer far longer than any of the service's is not kept whole: the connection stops and fails.
TEST_F(ZWTwitterEngineTest, AnAnswerFarTooLongIsCutOff)
{
    // Reads the request head, then declares and sends a body twice the connection's byte limit, so
    // the cut-off must happen partway through the answer.
    ScriptedServer huge([](asio::ip::tcp::socket& socket, int) {
        (void)readHead(socket);
        const std::string body = "<statuses>" + std::string(2 * ZWTwitterHTTPURLConnection::maxAnswerBytes, ' ');
        writeBytes(socket,
            "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
                + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    // Plain HTTP to the local scripted server, with "/1" as the API path prefix.
    engine_->setUsesSecureConnection(false);
    engine_->setAPIDomain("127.0.0.1:" + std::to_string(huge.port()) + "/1");
    recorder_->events.clear();
    ASSERT_TRUE(engine_->getPublicTimeline());
    EXPECT_TRUE(runMainUntil([&] { return recorder_->finished; }, 60));
    // No "succeeded" comes first: the failure is the only event, in the URLError domain with code
    // -1103.
    EXPECT_EQ(recorder_->events, std::vector<std::string> { "failed URLError -1103" });
    // Whatever happened, the server's connection ends before the server does.
    engine_.reset();
}

// Requests that name nobody are not sent; an engine without a token is refused by the service.
TEST_F(ZWTwitterEngineTest, MissingArgumentsSendNothingAndUnsignedRequestsAreRefused)
{
    // An empty name or an empty status returns an empty identifier, and no connection is opened.
    EXPECT_FALSE(engine_->enableUpdatesFor(""));
    EXPECT_FALSE(engine_->sendUpdate(""));
    EXPECT_EQ(engine_->numberOfConnections(), 0u);

    engine_->clearAccessToken();
    auto entry = run([](ZWTwitterEngine& e) { return e.checkUserCredentials(); });
    EXPECT_EQ(recorder_->events, std::vector<std::string> { "failed HTTP 401" });
    EXPECT_EQ(field(entry, "verdict"), "ok");
}

namespace {

// Keeps the last records a parser hands over, and whether any parse failed.
class Parsed : public ZWTwitterParserDelegate {
public:
    void parsingSucceededForRequestOfResponseTypeWithParsedObjects(
        const std::string&, int, const ZWTwitterRecords& r) override
    {
        records = r;
    }
    void parsingFailedForRequestOfResponseTypeWithError(const std::string&, int, const ZWTwitterError&) override
    {
        failed = true;
    }
    ZWTwitterRecords records;
    bool failed = false;
};

}

// Records keep their nested records, booleans are booleans, text is whole (entities and all),
// and each record says which request it answers unless the reply said so itself.
TEST(ZWTwitterParsers, StatusesWithNestedUsersAndMiscNumbers)
{
    Parsed parsed;
    ZWTwitterStatusesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
        "<statuses><status><id>1</id><text>a &amp; b</text><truncated>true</truncated>"
        "<user><screen_name>x</screen_name><protected>false</protected></user></status>"
        "<status><id>2</id><source_api_request_type>9</source_api_request_type></status></statuses>",
        parsed, "id", 4, 0);
    // The first status has no request type of its own and gets the 4 passed in, as a number; the
    // second keeps its own 9, but as the text "9".
    ASSERT_EQ(parsed.records.size(), 2u);
    const auto& first = parsed.records[0];
    // The entity is decoded, so "a &amp; b" reads back as "a & b".
    EXPECT_EQ(first.get("text").stringValue(), "a & b");
    EXPECT_EQ(first.get("truncated"), platform::Value(true));
    EXPECT_EQ(first.get("source_api_request_type").intValue(), 4);
    const auto* user = first.get("user").dictionary();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->get("screen_name").stringValue(), "x");
    EXPECT_EQ(user->get("protected"), platform::Value(false));
    EXPECT_EQ(parsed.records[1].get("source_api_request_type").stringValue(), "9");

    Parsed misc;
    ZWTwitterMiscParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
        "<hash><remaining_hits>149</remaining_hits><reset_time>soon</reset_time></hash>", misc, "id", 23, 8);
    ASSERT_EQ(misc.records.size(), 1u);
    // remaining_hits comes back as a number, not text.
    EXPECT_TRUE(misc.records[0].get("remaining_hits").isNumber());
    EXPECT_EQ(misc.records[0].get("remaining_hits").intValue(), 149);

    // The root of a miscellaneous answer is an entry of its own.
    Parsed friends;
    ZWTwitterMiscParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
        "<friends>true</friends>", friends, "id", 19, 8);
    // A root with only text becomes one record keyed by the root's name, and "true" stays a string
    // here, unlike the booleans in statuses.
    ASSERT_EQ(friends.records.size(), 1u);
    EXPECT_EQ(friends.records[0].get("friends").stringValue(), "true");

    Parsed broken;
    // An unclosed status makes the parser report failure.
    ZWTwitterStatusesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
        "<statuses><status><id>1</id></status><status>", broken, "id", 0, 0);
    EXPECT_TRUE(broken.failed);
}

// Dates as HTTP writes them, both ways; anything else is no date.
TEST(ZWTwitterEngineDates, HTTPDatesBothWays)
{
    // Round trip: formatting the time gives the GMT text, and parsing that text gives back the
    // same time point.
    const auto date = std::chrono::system_clock::from_time_t(784111777);
    EXPECT_EQ(ZWTwitterEngine::_dateToHTTP(date), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(ZWTwitterEngine::_HTTPToDate("Sun, 06 Nov 1994 08:49:37 GMT"), date);
    // The empty string, the dashed day-month-year form, trailing text and a time without seconds
    // are each rejected.
    for (const char* text : { "", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT trailing",
             "Sun, 06 Nov 1994 08:49 GMT" })
        EXPECT_FALSE(ZWTwitterEngine::_HTTPToDate(text)) << text;
}
