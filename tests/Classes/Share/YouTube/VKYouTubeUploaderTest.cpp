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
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
    ~SilentPort() { ::close(fd_); }
    std::uint16_t port() const { return port_; }
    // A client has connected (and waits for an answer that never comes).
    bool reached() const
    {
        pollfd waiting { fd_, POLLIN, 0 };
        return ::poll(&waiting, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

class Outcomes : public YouTubeProtocol {
public:
    void hasDeliveredByteCountOfTotalByteCount(std::uint64_t, std::uint64_t) override { }
    // Each outcome as "domain code"; "none" for a success.
    void uploadfinishedWithError(const std::optional<GDataError>& error) override
    {
        std::lock_guard lock(mutex);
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
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value("http://127.0.0.1:" + std::to_string(silent.port())), GDataService::AccountsURLKey);
        uploader->setMUploadInfo(platform::Dictionary { { VKYouTubeUploader::UserName, platform::Value("u") },
            { VKYouTubeUploader::UserPassword, platform::Value("p") } });
    }

    void startUpload()
    {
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
    platform::RunLoop::main().runFor(9.0);
    EXPECT_TRUE(outcomes->seen().empty());
    platform::RunLoop::main().runFor(1.5);
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 30));
    EXPECT_EQ(outcomes->seen(), std::vector<std::string> { "com.network.error 1009" });
}

TEST_F(VKYouTubeUploaderTest, CancellingTheSignInEndsTheWaitAndReportsNothing)
{
    startUpload();
    platform::RunLoop::main().runFor(0.2);
    uploader->cancelUpload();
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return ended->load(); }, 5));
    EXPECT_TRUE(outcomes->seen().empty());
}

}
