/*
 * Exercises the service client's request signing, the ordering of session calls, its multipart
 * body and its XML answer parsing, plus the file-backed body stream used for uploads. The fixture
 * points both service addresses at a loopback port where nothing listens and begins a session, so
 * requests are built and queued but never answered, and each test cancels what it starts. Recorder
 * is both the request delegate, logging events as strings, and the stream delegate, holding the
 * delivered byte count and a cancel flag the stream checks. NXStreamTest adds a generated movie
 * file and a whole-file reader for comparing bodies.
 */
#include "Classes/Share/FBRequest.h"
#include "Classes/Share/NXStream.h"
#include "Clients/FBSession.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace {

std::string parameter(const FBRequest& request, const std::string& name)
{
    for (const auto& [key, value] : request.params()) {
        if (key == name)
            return value;
    }
    return "<none>";
}

class Recorder : public FBRequestDelegate, public NXStreamDelegate {
public:
    void requestDidLoad(FBRequest&, const XMLNode&) override { events.push_back("load"); }
    void requestDidFailWithError(FBRequest&, const FBError& error) override
    {
        events.push_back("fail " + std::to_string(error.code));
    }
    void requestWasCancelled(FBRequest&) override { events.push_back("cancelled"); }
    void readBytesTotalByteCount(std::uint64_t delivered, std::uint64_t) override { lastDelivered = delivered; }
    // The stream consults this during reads; turning cancelled on makes the next read fail.
    bool mIsUploadCancelled() const override { return cancelled; }

    std::vector<std::string> events;
    // Atomic, so the count and the flag can be written and read from different threads.
    std::atomic<std::uint64_t> lastDelivered = 0;
    std::atomic<bool> cancelled = false;
};

// Requests go nowhere: the service's addresses are a loopback port where nothing listens.
class FBRequestTest : public HomeTest {
protected:
    void SetUp() override
    {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(platform::Value("http://127.0.0.1:9/restserver.php"), FBSession::RESTURLKey);
        defaults.setObjectForKey(platform::Value("http://127.0.0.1:9/video.php"), FBSession::VideoURLKey);
        session = std::make_shared<FBSession>("key", "apisecret", std::weak_ptr<FBSessionDelegate>());
        // The session key and secret given here are what session calls carry as session_key and
        // sign with.
        session->beginSession("sessionkey", "sessionsecret", 7, 0);
    }

    // Every request shares the fixture's session and reports to the same recorder.
    std::shared_ptr<FBRequest> request() { return FBRequest::requestWithSession(session, recorder); }

    std::shared_ptr<FBSession> session;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(FBRequestTest, AuthCallsAreSignedWithTheAPISecretAndCarryNoSession)
{
    auto call = request();
    // An auth method carries no session fields, and the fixed expected sig changes if the sorting
    // of the pairs or the secret used changes.
    call->callParams("facebook.auth.getSession", { { "auth_token", "t" } });
    for (const char* absent : { "session_key", "call_id", "ss" })
        EXPECT_EQ(parameter(*call, absent), "<none>") << absent;
    // As the service computes it: sorted pairs, then the application's secret.
    EXPECT_EQ(parameter(*call, "sig"), "d498f8a55ce83e8657d57f72aac4ebcf");
    call->cancel();
}

TEST_F(FBRequestTest, SessionCallsReplaceTheCallersFieldsAndTheirIdsAlwaysGrow)
{
    auto first = request();
    // The caller's own call_id and v are overwritten by the request's values.
    first->callParams("facebook.fql.query", { { "call_id", "5" }, { "v", "9" }, { "query", "q" } });
    auto second = request();
    second->callParams("facebook.fql.query", { { "query", "q" } });
    EXPECT_EQ(parameter(*first, "v"), "1.0");
    EXPECT_EQ(parameter(*first, "session_key"), "sessionkey");
    EXPECT_EQ(parameter(*first, "ss"), "1");
    EXPECT_NE(parameter(*first, "call_id"), "5");
    // sig covers the final parameters and uses the session secret, so recomputing it with
    // generateSig over params() must give the same value.
    EXPECT_EQ(parameter(*first, "sig"), FBRequest::generateSig(first->params(), "sessionsecret"));
    // The second waits for the first, so that it cannot reach the service first with the larger
    // id; an auth call does not wait.
    EXPECT_EQ(parameter(*second, "call_id"), "<none>");
    auto auth = request();
    // An auth call gets its sig at once even though a session call is waiting.
    auth->callParams("facebook.auth.createToken", {});
    EXPECT_NE(parameter(*auth, "sig"), "<none>");
    auth->cancel();
    // Cancelling the first lets the waiting second take its place and receive a call_id.
    first->cancel();
    // Two calls in the same second still get growing ids, which the service insists on.
    ASSERT_NE(parameter(*second, "call_id"), "<none>");
    // Compared as integers, the second id must be strictly larger than the first.
    EXPECT_LT(std::stoll(parameter(*first, "call_id")), std::stoll(parameter(*second, "call_id")));
    second->cancel();
}

TEST_F(FBRequestTest, ACallCancelledWhileItWaitsNeverStartsAndLeavesItsPlace)
{
    auto first = request();
    first->callParams("facebook.fql.query", { { "query", "1" } });
    auto waiting = request();
    waiting->callParams("facebook.fql.query", { { "query", "2" } });
    // Cancelled before the first ends, the waiting call never receives a call_id and never starts
    // loading.
    waiting->cancel();
    first->cancel();
    EXPECT_EQ(parameter(*waiting, "call_id"), "<none>");
    EXPECT_FALSE(waiting->loading());
    // The places of both are free again: a session call starts at once.
    auto next = request();
    // With both earlier calls cancelled, a new session call starts loading at once, so neither
    // left its place taken.
    next->callParams("facebook.fql.query", { { "query", "3" } });
    EXPECT_TRUE(next->loading());
    next->cancel();
}

TEST_F(FBRequestTest, EachRequestHasItsOwnBoundaryAndEveryPartEndsWithTheClosingLine)
{
    auto first = request();
    first->callParams("facebook.fql.query", { { "query", "select" } });
    auto second = request();
    second->callParams("facebook.fql.query", { { "query", "select" } });
    // The closing line is CRLF, two dashes, the boundary and CRLF; 46 bytes in all implies a
    // 40-byte boundary (2 + 2 + 40 + 2).
    EXPECT_EQ(first->boundary().size(), FBRequest::boundaryLength);
    EXPECT_NE(first->boundary(), second->boundary());
    EXPECT_EQ(first->closingLine(), "\r\n--" + first->boundary() + "\r\n");
    EXPECT_EQ(first->closingLine().size(), 46u);
    const std::string body = first->generatePostBody();
    EXPECT_TRUE(body.starts_with("--" + first->boundary() + "\r\n"));
    EXPECT_TRUE(body.ends_with(first->closingLine()));
    // Each part ends with the closing line, so the query value is followed directly by it.
    EXPECT_NE(body.find("name=\"query\"\r\n\r\nselect" + first->closingLine()), std::string::npos);
    first->cancel();
    second->cancel();
}

TEST(FBRequestAnswerTest, AnswersBecomeResultsOrTheServicesErrors)
{
    const std::string error = R"(<?xml version="1.0"?><error_response xmlns="http://api.facebook.com/1.0/">)"
                              "<error_code>321</error_code><error_msg>Album is full</error_msg>"
                              "<request_args list=\"true\"><arg><key>v</key><value>1.0</value></arg></request_args>"
                              "</error_response>";
    // The second argument becomes the error's domain, and code and description come from
    // error_code and error_msg.
    auto failed = FBRequest::parseXMLResponse(error, "api.example");
    ASSERT_TRUE(std::holds_alternative<FBError>(failed));
    EXPECT_EQ(std::get<FBError>(failed).code, 321);
    EXPECT_EQ(std::get<FBError>(failed).domain, "api.example");
    EXPECT_EQ(std::get<FBError>(failed).description, "Album is full");

    auto loaded = FBRequest::parseXMLResponse("<auth_createToken_response>abc</auth_createToken_response>", "h");
    ASSERT_TRUE(std::holds_alternative<XMLNode>(loaded));
    EXPECT_EQ(std::get<XMLNode>(loaded).text(), "abc");

    // Empty input, an unclosed element and a document that declares an external file entity must
    // each either fail with badServerResponse or parse without that file's contents in its text.
    for (const char* broken : { "", "<a>", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>" }) {
        auto result = FBRequest::parseXMLResponse(broken, "h");
        if (auto* node = std::get_if<XMLNode>(&result))
            EXPECT_EQ(node->text().find("root:"), std::string::npos) << broken;
        else
            EXPECT_EQ(std::get<FBError>(result).code, platform::URLError::badServerResponse) << broken;
    }
}

class NXStreamTest : public FBRequestTest {
protected:
    // Writes size bytes of i*31 mod 251 (byte 10 is 310 % 251 = 59), a pattern that repeats every
    // 251 bytes rather than on a power of two, so a dropped or repeated chunk changes the body.
    std::filesystem::path movie(std::size_t size)
    {
        auto path = home_.root() / "movie.mov";
        std::ofstream file(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i)
            file.put(static_cast<char>(i * 31 % 251));
        return path;
    }

    static std::string contents(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // Reads the whole file as bytes to build the expected body.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

TEST_F(NXStreamTest, TheBodyIsExactlyTheAnnouncedLengthWhateverTheReadSize)
{
    const std::string head(300, 'h');
    // Forty b's give the same 46-byte closing line the request builds.
    const std::string closing = "\r\n--" + std::string(40, 'b') + "\r\n";
    const auto path = movie(100'003);
    // Read sizes of one byte, seven, one less than the head, a page and a megabyte make reads end
    // inside the head, cross into the file and cross into the closing line.
    for (std::size_t capacity :
        { std::size_t(1), std::size_t(7), head.size() - 1, std::size_t(4096), std::size_t(1) << 20 }) {
        auto delegate = std::make_shared<Recorder>();
        auto stream = NXStream::initWithFilePathBodyDelegate(path, head, closing, delegate);
        ASSERT_TRUE(stream);
        // The announced length is head plus closing plus file: 300 + 46 + 100003 = 100349.
        EXPECT_EQ(stream->length(), head.size() + 46 + 100'003);
        std::string body;
        std::vector<char> buffer(capacity);
        for (;;) {
            // read gives a byte count, 0 at the end, or nothing on failure, which the assertion
            // stops on.
            auto count = stream->read(buffer.data(), capacity);
            ASSERT_TRUE(count);
            ASSERT_LE(*count, capacity);
            if (*count == 0)
                break;
            body.append(buffer.data(), *count);
        }
        EXPECT_EQ(body, head + contents(path) + closing) << "reads of " << capacity;
        // Once the end is reached, further reads keep returning 0.
        EXPECT_EQ(stream->read(buffer.data(), capacity), std::optional<std::size_t>(0));
        // The last progress report equals the full announced length.
        EXPECT_EQ(delegate->lastDelivered, stream->length());
    }
}

TEST_F(NXStreamTest, ACancelledUploadOrAShortenedMovieFailsTheBody)
{
    const auto path = movie(10'000);
    auto delegate = std::make_shared<Recorder>();
    auto stream = NXStream::initWithFilePathBodyDelegate(path, "head", "\r\nend\r\n", delegate);
    char buffer[100];
    ASSERT_TRUE(stream->read(buffer, sizeof buffer));
    delegate->cancelled = true;
    // With the flag set, the next read fails instead of returning bytes.
    EXPECT_FALSE(stream->read(buffer, sizeof buffer));

    delegate->cancelled = false;
    auto shortened = NXStream::initWithFilePathBodyDelegate(path, "head", "\r\nend\r\n", delegate);
    // Shrinking the file after the stream is made leaves fewer bytes than the announced length, so
    // reading on must end in a failure rather than a zero count.
    std::filesystem::resize_file(path, 50);
    std::optional<std::size_t> count;
    do
        count = shortened->read(buffer, sizeof buffer);
    while (count && *count > 0);
    EXPECT_FALSE(count);
}

TEST_F(NXStreamTest, CancellingWhileTheHeadIsBuiltOpensNoConnection)
{
    auto upload = request();
    // A file path turns the call into an upload whose body is built from the movie.
    upload->setMFilePath(movie(1000));
    upload->callParams("facebook.video.upload", { { "title", "t" } });
    upload->cancel();
    // Running the main loop for half a second lets queued work run, so a connection opened after
    // the cancel would show as loading or as another event.
    platform::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(upload->loading());
    // Cancellation is the only event the delegate receives.
    EXPECT_EQ(recorder->events, std::vector<std::string> { "cancelled" });
}

}
