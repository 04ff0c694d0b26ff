#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQTemporaryFile.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"
#include "Support/ServicesStandIn.h"
#include "Support/TestHome.h"
#include "TwitterStandInSignIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace pelmo::test;

namespace {

// The outcome as the upload job hears it; any thread.
class Outcome : public NXTwitterQueryDelegate {
public:
    void photoUploadSucceededWithInfo(const platform::Value& value) override
    {
        std::lock_guard lock(mutex);
        info = value;
        // Every report, success or failure, adds one to calls; the tests expect exactly one report
        // per finished upload.
        ++calls;
    }
    void photoUploadFailedWithError(const ZWTwitterError& failure) override
    {
        std::lock_guard lock(mutex);
        error = failure;
        ++calls;
    }
    std::mutex mutex;
    // Atomic, so the wait predicates can read it without the mutex; info and error are read only
    // after it is non-zero.
    std::atomic<int> calls = 0;
    platform::Value info;
    std::optional<ZWTwitterError> error;
};

// A fixed 20,000-byte buffer is used as the picture unless a case passes other data.
const std::string picture(20000, '\xAB');

class NXPhotoUploadRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(servicesStandIn());
        accessData_ = twitter_test::accessData();
        // Empty access data is the no-access failure case, so the ordinary tests refuse to start
        // without stored access data.
        ASSERT_FALSE(accessData_.empty());
        outcome_ = std::make_shared<Outcome>();
    }

    // The request is returned so the test keeps a reference to it while the upload runs.
    std::shared_ptr<NXPhotoUploadRequest> upload(std::optional<std::string> message, std::string data = picture)
    {
        auto request = NXPhotoUploadRequest::initWithAccessTokenDelegate(accessData_, outcome_);
        request->uploadAndPostImageDataWithMessage(std::move(data), std::move(message));
        return request;
    }

    // Turns each log entry after index before into "service verdict", for example "twitpic ok", so
    // whole sequences can be compared.
    std::vector<std::string> servicesSince(std::size_t before)
    {
        std::vector<std::string> services;
        for (const auto& entry : standInLogSince(before)) {
            const auto& fields = *entry.dictionary();
            services.push_back(fields.get("service").stringValue() + " " + fields.get("verdict").stringValue());
        }
        return services;
    }

    TestHome home_;
    std::string accessData_;
    std::shared_ptr<Outcome> outcome_;
};

}

// The picture goes to TwitPic with its fields in the order the service reads them (the stand-in
// checks them and the keys), then the message and the picture's address go up as the status.
TEST_F(NXPhotoUploadRequestTest, WithMessagePostsTheStatusWithThePicturesAddress)
{
    const auto before = standInLogSize();
    auto request = upload("Look at this");
    ASSERT_TRUE(runMainUntil([&] { return outcome_->calls > 0; }, 30));
    ASSERT_FALSE(outcome_->error) << outcome_->error->domain << " " << outcome_->error->code;
    const auto* statuses = outcome_->info.array();
    ASSERT_TRUE(statuses && statuses->size() == 1);
    const auto text = (*statuses)[0].dictionary()->get("text").stringValue();
    EXPECT_TRUE(text.starts_with("Look at this http://twitpic.com/pic")) << text;
    EXPECT_EQ(servicesSince(before), (std::vector<std::string> { "twitpic ok", "twitter ok" }));
}

TEST_F(NXPhotoUploadRequestTest, WithoutMessageReportsTwitPicsReplyAndPostsNothing)
{
    const auto before = standInLogSize();
    auto request = upload(std::nullopt);
    ASSERT_TRUE(runMainUntil([&] { return outcome_->calls > 0; }, 30));
    // Without a message, the delegate gets TwitPic's reply as a string rather than a status array,
    // and that string holds the picture's url element.
    ASSERT_TRUE(outcome_->info.string());
    EXPECT_NE(outcome_->info.string()->find("<url>http://twitpic.com/pic"), std::string::npos);
    EXPECT_EQ(servicesSince(before), (std::vector<std::string> { "twitpic ok" }));
    // Waiting another 0.2 seconds shows that no status post or second report follows.
    runMainUntil([] { return false; }, 0.2);
    EXPECT_EQ(outcome_->calls, 1);
}

// Each failure ends the upload with exactly one report, and one that needs no network sends nothing.
TEST_F(NXPhotoUploadRequestTest, Failures)
{
    struct Case {
        const char* name;
        const char* service;
        const char* code;
        std::string data;
        bool withAccess;
        std::string domain;
        int expected;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        { "reply without address", "twitpic", "nourl", picture, true, NXTwitterErrors::InternalParseErrorDomain, -1000,
            1 },
        { "service down", "twitpic", "503", picture, true, "HTTP", 503, 1 },
        { "refused status", "twitter", "401", picture, true, "HTTP", 401, 2 },
        { "no image data", nullptr, nullptr, "", true, NXTwitterErrors::FileMissingDomain, 6, 0 },
        { "no access data", nullptr, nullptr, picture, false, KLQHTTPRequestError::domainName, 3, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcome_ = std::make_shared<Outcome>();
        if (c.service) {
            // Only rows that name a service set a fault; the others fail on their own input.
            ASSERT_TRUE(servicesStandIn()->fail(c.service, c.code));
        }
        const auto before = standInLogSize();
        // Passing an empty string gives the request no access data.
        auto request = NXPhotoUploadRequest::initWithAccessTokenDelegate(c.withAccess ? accessData_ : "", outcome_);
        request->uploadAndPostImageDataWithMessage(c.data, "message");
        ASSERT_TRUE(runMainUntil([&] { return outcome_->calls > 0; }, 30));
        // The extra 0.1 seconds gives a second report time to arrive, so the count of 1 is
        // meaningful.
        runMainUntil([] { return false; }, 0.1);
        EXPECT_EQ(outcome_->calls, 1);
        ASSERT_TRUE(outcome_->error);
        EXPECT_EQ(outcome_->error->domain, c.domain);
        EXPECT_EQ(outcome_->error->code, c.expected);
        EXPECT_EQ(standInLogSize() - before, c.requests);
    }
}

// A cancel from another thread, in either step, ends the upload with no report, no deadlock and no
// temporary file left behind.
TEST_F(NXPhotoUploadRequestTest, CancelInEachStepReportsNothing)
{
    for (const char* service : { "twitpic", "twitter" }) {
        SCOPED_TRACE(service);
        outcome_ = std::make_shared<Outcome>();
        const auto before = standInLogSize();
        ASSERT_TRUE(servicesStandIn()->fail(service, "hold"));
        auto request = upload("held");
        // The stand-in logs a request as it takes it, before holding the answer.
        const std::size_t held = std::string(service) == "twitter" ? 2 : 1;
        ASSERT_TRUE(runMainUntil([&] { return standInLogSize() >= before + held; }, 30));
        // The cancel runs on its own thread and is joined at once, so the request is cancelled off
        // the main thread while the main loop is idle.
        std::thread canceller([request] { request->cancelUpload(); });
        canceller.join();
        EXPECT_TRUE(request->isPhotoUploadRequestCancelled());
        // Half a second of main loop gives any late report room to arrive.
        runMainUntil([] { return false; }, 0.5);
        EXPECT_EQ(outcome_->calls, 0);
        // No folder is as good as an empty one; one that cannot be read proves nothing.
        const auto folder = KLQTemporaryFile::folder();
        std::error_code error;
        if (std::filesystem::exists(folder, error)) {
            EXPECT_TRUE(std::filesystem::is_empty(folder, error)) << folder;
        }
        EXPECT_FALSE(error) << folder << ": " << error.message();
    }
}

// Two upload jobs at once, each on its own thread turning its own run loop.
TEST_F(NXPhotoUploadRequestTest, TwoUploadsOnTwoThreads)
{
    auto job = [this](std::shared_ptr<Outcome> outcome) {
        auto request = NXPhotoUploadRequest::initWithAccessTokenDelegate(accessData_, outcome);
        request->uploadAndPostImageDataWithMessage(picture, "from a job");
        // The job's own thread turns its run loop until its own outcome has a report, for up to 30
        // seconds.
        platform::RunLoop::current().runUntil([&] { return outcome->calls > 0; }, 30);
    };
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    std::thread a(job, first);
    std::thread b(job, second);
    a.join();
    b.join();
    for (const auto& outcome : { first, second }) {
        // Each job must end with exactly one success whose info is a status array, unaffected by
        // the other job.
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_FALSE(outcome->error);
        EXPECT_TRUE(outcome->info.array());
    }
}
