/*
 * Tests the YouTube uploader at three levels: the XML entry it builds from the upload info, the
 * message the share screen shows for each outcome, and how shareVideo ends when the sign-in stalls
 * or Cancel is pressed. A SilentPort sits behind the accounts URL so the sign-in connects and
 * never gets an answer. Each upload runs shareVideo on a detached thread that sets a shared
 * `ended` flag, while the test thread turns the main run loop until that flag or a delegate's
 * state changes. Delegates lock or use atomics for their state because the upload thread writes it
 * and the test thread reads it.
 */
#include "Classes/Share/YouTube/VKYouTubeUploader.h"
#include "Classes/Share/YouTube/VKYouTubeShareController.h"
#include "Clients/GDataService.h"
#include "Clients/XMLNode.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The texts need XML escaping (an ampersand, angle brackets); a point of -1, -1 is the case in
// which the entry leaves out its location, as the second half of the test checks.
platform::Dictionary information(double latitude, double longitude)
{
    return platform::Dictionary {
        { VKYouTubeUploader::VTitle, platform::Value("A & B") },
        { VKYouTubeUploader::VDescription, platform::Value("<desc>") },
        { VKYouTubeUploader::VPrivate, platform::Value(true) },
        { VKYouTubeUploader::VTags,
            platform::Value(platform::Array { platform::Value("one"), platform::Value("two") }) },
        { VKYouTubeUploader::VGeoTags,
            platform::Value(platform::Dictionary { { VKYouTubeUploader::VLatitude, platform::Value(latitude) },
                { VKYouTubeUploader::VLongitude, platform::Value(longitude) } }) },
    };
}

TEST(VKYouTubeUploaderEntryTest, TheEntryCarriesTheVideosTextsAndAPointOnlyWhenItHasOne)
{
    auto entry = XMLNode::parse(VKYouTubeUploader::entryXML(information(48.5, 2.25)));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->valueForKeyPath("group.title"), "A & B");
    EXPECT_EQ(entry->valueForKeyPath("group.description"), "<desc>");
    EXPECT_EQ(entry->valueForKeyPath("group.keywords"), "one, two");
    EXPECT_EQ(entry->valueForKeyPath("group.category"), "Entertainment");
    EXPECT_TRUE(entry->child("group")->child("private"));
    // Latitude comes first, then longitude, each with six decimals and a space between: 48.5 and
    // 2.25 give "48.500000 2.250000".
    EXPECT_EQ(entry->valueForKeyPath("where.Point.pos"), "48.500000 2.250000");

    auto placeless = XMLNode::parse(VKYouTubeUploader::entryXML(information(-1, -1)));
    ASSERT_TRUE(placeless);
    EXPECT_FALSE(placeless->child("where"));
}

TEST(VKYouTubeShareControllerTest, OutcomesAreToldByCode)
{
    struct Case {
        std::optional<GDataError> error;
        std::string message;
    };
    // A code and its negative lead to the same message where the table lists both (1009 and
    // -1009); 401 and -403 both give the authentication message; any other code, 500 here, shows
    // the error's own text; no error means success.
    const Case cases[] = {
        { std::nullopt, "Video Uploaded successfully." },
        { GDataError { 401, "x" }, "Authentication failed." },
        { GDataError { -403, "x" }, "Authentication failed." },
        { GDataError { 1009, "x" }, platform::localizedString("NETWORK_ALERT_BODY") },
        { GDataError { -1009, "x" }, platform::localizedString("NETWORK_ALERT_BODY") },
        { GDataError { 500, "The service failed." }, "The service failed." },
    };
    for (const auto& test : cases)
        EXPECT_EQ(VKYouTubeShareController::outcomeMessage(test.error), test.message)
            << (test.error ? test.error->code : 0);
}

// A loopback port that takes connections and never answers.
class SilentPort {
public:
    // Binding to port 0 lets the system pick a free loopback port, read back through getsockname;
    // listen lets a connection complete in the kernel even though nothing ever accepts it, so the
    // client waits for an answer.
    SilentPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    // Closing the listening socket also drops any connection still waiting to be accepted.
    ~SilentPort() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // A client has connected (and waits for an answer that never comes).
    bool reached() const
    {
        // A zero timeout makes poll return at once; POLLIN on a listening socket means a
        // connection waits, and since nothing accepts it, once true this stays true.
        pollfd waiting { fd_, POLLIN, 0 };
        return ::poll(&waiting, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Records outcomes in arrival order; the mutex is needed because the upload thread calls in while
// the test thread reads through seen().
class Outcomes : public YouTubeProtocol {
public:
    void hasDeliveredByteCountOfTotalByteCount(std::uint64_t, std::uint64_t) override { }
    // Each outcome as "domain code"; "none" for a success.
    void uploadfinishedWithError(const std::optional<GDataError>& error) override
    {
        std::lock_guard lock(mutex);
        // A success and each failure leave exactly one entry, so a duplicate report would show as
        // a second element.
        outcomes.push_back(error ? error->domain + " " + std::to_string(error->code) : "none");
    }
    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return outcomes;
    }
    std::mutex mutex;
    std::vector<std::string> outcomes;
};

class VKYouTubeUploaderTest : public HomeTest {
protected:
    void SetUp() override
    {
        // Every sign-in of this fixture goes to the silent port and waits forever.
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value("http://127.0.0.1:" + std::to_string(silent.port())), GDataService::AccountsURLKey);
        uploader->setMUploadInfo(platform::Dictionary { { VKYouTubeUploader::UserName, platform::Value("u") },
            { VKYouTubeUploader::UserPassword, platform::Value("p") } });
    }

    void startUpload()
    {
        // The lambda holds copies of the shared pointers, so the uploader and the flag stay alive
        // if the detached thread is still running when the fixture goes away.
        ASSERT_TRUE(platform::Thread::detach([uploader = uploader, ended = ended] {
            uploader->shareVideo();
            *ended = true;
        }));
    }

    SilentPort silent;
    std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
    std::shared_ptr<VKYouTubeUploader> uploader = std::make_shared<VKYouTubeUploader>(outcomes);
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(VKYouTubeUploaderTest, ASilentSignInEndsWithTheNetworkErrorAfterTenSeconds)
{
    platform::VirtualClock clock;
    startUpload();
    // The ten seconds count from the sign-in's start, which the connection shows.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return silent.reached(); }, 30));
    // Nine seconds after the connection no outcome may be reported yet.
    platform::RunLoop::main().runFor(9.0);
    EXPECT_TRUE(outcomes->seen().empty());
    // Another 1.5 seconds passes the ten-second mark, after which the thread must end with domain
    // com.network.error and code 1009.
    platform::RunLoop::main().runFor(1.5);
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 30));
    EXPECT_EQ(outcomes->seen(), std::vector<std::string> { "com.network.error 1009" });
}

TEST_F(VKYouTubeUploaderTest, CancellingTheSignInEndsTheWaitAndReportsNothing)
{
    // 0.2 seconds lets the thread begin its sign-in before Cancel; the thread must then end within
    // 5 seconds, well short of the ten-second limit, without any outcome.
    startUpload();
    platform::RunLoop::main().runFor(0.2);
    uploader->cancelUpload();
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 5));
    EXPECT_TRUE(outcomes->seen().empty());
}

TEST_F(VKYouTubeUploaderTest, ACancelBeforeTheThreadBeginsIsNotForgotten)
{
    // Cancel comes before the thread exists, so the uploader has to keep that state until
    // shareVideo runs; reached() then proves no connection was made.
    uploader->cancelUpload();
    startUpload();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 30));
    EXPECT_FALSE(silent.reached()) << "the sign-in went out after Cancel";
    EXPECT_TRUE(outcomes->seen().empty());
}

// Holds the upload's thread in its first report from the second piece until the test has
// pressed Cancel, so that Cancel comes with that piece under way and the thread's loop still
// owing the service's answer to it.
class CancelInSecondPiece : public YouTubeProtocol {
public:
    // Reports at or below one default chunk belong to the first piece and pass through. The first
    // report beyond it sets reached_, wakes the test and blocks the upload thread until release();
    // reached_ lets every later report pass without blocking.
    void hasDeliveredByteCountOfTotalByteCount(std::uint64_t delivered, std::uint64_t) override
    {
        std::unique_lock lock(mutex_);
        if (delivered <= GDataService::defaultChunkSize || reached_)
            return;
        reached_ = true;
        changed_.notify_all();
        // The predicate guards against spurious wakeups; the 60-second limit bounds the wait if
        // release() never comes.
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    }
    void uploadfinishedWithError(const std::optional<GDataError>&) override { ++outcomes; }

    bool reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    // Atomic because the upload thread increments it while the test thread reads it.
    std::atomic<int> outcomes = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool released_ = false;
};

// The first byte of each piece the stand-in was sent since the log's entry `from`.
std::vector<std::uint64_t> piecesSentSince(std::size_t from)
{
    // Only PUT requests count whose Content-Range starts with a byte number; a range containing
    // '*' is skipped. From "bytes 100-199/600", stoull reads 100 and stops at the dash.
    std::vector<std::uint64_t> firsts;
    for (const auto& entry : standInLogSince(from)) {
        const auto* fields = entry.dictionary();
        if (!fields || fields->get("method").stringValue() != "PUT")
            continue;
        const auto* headers = fields->get("headers").dictionary();
        // A request without headers gives an empty range, which fails the "bytes " check and is
        // skipped.
        const std::string range = headers ? headers->get("Content-Range").stringValue() : "";
        if (range.starts_with("bytes ") && range.find('*') == std::string::npos)
            firsts.push_back(std::stoull(range.substr(6)));
    }
    return firsts;
}

// Uploads to the shared stand-in service, cancelled part of the way.
class VKYouTubeUploaderCancelTest : public HomeTest {
protected:
    // Every test here needs the shared service running; the fixture stops at once without it.
    void SetUp() override { ASSERT_TRUE(servicesStandIn()); }

    // A movie of `pieces` whole pieces, handed to `uploader` as a person's share would.
    void prepare(VKYouTubeUploader& uploader, std::uint64_t pieces)
    {
        const auto movie = home_.documents() / "movie.mov";
        // The fixed seed writes the same bytes in every run, exactly `pieces` default-size chunks,
        // so piece boundaries fall where the tests expect them.
        std::mt19937 random(11);
        std::string bytes(pieces * GDataService::defaultChunkSize, '\0');
        for (auto& byte : bytes)
            byte = static_cast<char>(random());
        std::ofstream(movie, std::ios::binary) << bytes;
        // Credentials, a title and the movie's path are what shareVideo reads from the upload
        // info.
        uploader.setMUploadInfo(platform::Dictionary { { VKYouTubeUploader::UserName, platform::Value("tester") },
            { VKYouTubeUploader::UserPassword, platform::Value("secret") },
            { VKYouTubeUploader::VTitle, platform::Value("cancelled") },
            { VKYouTubeUploader::VFilePath, platform::Value(movie.string()) } });
    }

    // Each call makes its own flag, so each round of a test waits on its own upload only.
    static std::shared_ptr<std::atomic<bool>> startUpload(const std::shared_ptr<VKYouTubeUploader>& uploader)
    {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        EXPECT_TRUE(platform::Thread::detach([uploader, ended] {
            uploader->shareVideo();
            *ended = true;
        }));
        return ended;
    }
};

TEST_F(VKYouTubeUploaderCancelTest, AfterCancelNoFurtherPieceGoesOutAndTheVideoIsNotPublished)
{
    auto delegate = std::make_shared<CancelInSecondPiece>();
    auto uploader = std::make_shared<VKYouTubeUploader>(delegate);
    prepare(*uploader, 6);
    // The log's size before starting limits the later check to this upload's requests.
    const auto logStart = standInLogSize();
    auto ended = startUpload(uploader);

    // Cancel is pressed while the delegate holds the upload thread inside the second piece's
    // report; release() then lets the thread go on and meet the cancel.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return delegate->reached(); }, 60));
    uploader->cancelUpload();
    delegate->release();
    // After the thread ends, each PUT in the log must start at 0 or at one chunk, the first or
    // second piece; the third would start at twice the chunk size.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 30));

    // The second piece was under way when Cancel came; the four after it never went.
    for (auto first : piecesSentSince(logStart))
        EXPECT_LE(first, GDataService::defaultChunkSize);
    // A cancelled upload reports no outcome at all.
    EXPECT_EQ(delegate->outcomes, 0);
}

// Cancels land anywhere from before the sign-in to the last piece, while the upload's thread and
// its connections are at work (run under ThreadSanitizer too).
TEST_F(VKYouTubeUploaderCancelTest, CancelsAtAnyMomentEndTheUpload)
{
    class Counter : public YouTubeProtocol {
    public:
        // Keeps only the latest count, which the test thread compares against the cancel point.
        void hasDeliveredByteCountOfTotalByteCount(std::uint64_t count, std::uint64_t) override { delivered = count; }
        void uploadfinishedWithError(const std::optional<GDataError>&) override { ++outcomes; }
        std::atomic<std::uint64_t> delivered = 0;
        std::atomic<int> outcomes = 0;
    };
    std::mt19937 random(3);
    constexpr std::uint64_t pieces = 3;
    // Twelve rounds with a fixed seed spread the cancel points over the three pieces' bytes; a
    // cancelAt of 0 cancels as soon as the thread has started.
    for (int round = 0; round < 12; ++round) {
        auto delegate = std::make_shared<Counter>();
        auto uploader = std::make_shared<VKYouTubeUploader>(delegate);
        prepare(*uploader, pieces);
        const std::uint64_t cancelAt = random() % (pieces * GDataService::defaultChunkSize);
        auto ended = startUpload(uploader);
        // The wait also stops when the upload has already ended, so an upload finished before
        // cancelAt is reached still leads to Cancel.
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return delegate->delivered >= cancelAt || ended->load(); }, 60));
        uploader->cancelUpload();
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 30)) << round;
        // An upload that ended as Cancel came may still tell its outcome, but only once.
        EXPECT_LE(delegate->outcomes, 1) << round;
    }
}

}
