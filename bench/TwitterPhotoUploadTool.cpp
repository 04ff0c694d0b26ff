// Posts one photo to the TwitPic stand-in COUNT times through the Twitter photo request (on a job
// thread that turns its run loop, as the upload queue's job does), and the same multipart fields
// with curl -F, in one run against one stand-in server, rounds alternating which goes first;
// prints the median and range of each and of their ratio. Then posts the same form with the HTTP
// request client and measures, for each, the time from the stand-in sending its answer (its
// X-Standin-Sent header) to the finish callback on the job thread. Given CORES ("2,3"), the tool,
// its threads and curl move there once the stand-in has started, so the stand-in keeps the cores
// it started on.
//   TwitterPhotoUploadTool HOME PICTURE COUNT [CORES]
#include "App/ServicesStandIn.h"
#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQFormDataRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/TwitterServiceSettings.h"
#include "Clients/OAuthSigner.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "tests/Classes/Share/TwitterUploader/TwitterStandInSignIn.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<double> scaled(std::vector<double> values, double factor)
{
    for (auto& value : values)
        value *= factor;
    return values;
}

// "median (lowest-highest)" with the given decimals.
std::string spread(std::vector<double> values, int decimals)
{
    if (values.empty())
        return "-";
    std::sort(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, median(values), decimals, values.front(), decimals,
        values.back());
    return text;
}

// The calling thread (and every thread and process it starts from now on) onto the listed cores,
// given as "2,3" or "2-3".
bool moveToCores(const std::string& list)
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto dash = item.find('-');
        const int first = std::atoi(item.c_str());
        const int last = dash == std::string::npos ? first : std::atoi(item.c_str() + dash + 1);
        for (int core = first; core <= last; ++core)
            CPU_SET(core, &cores);
    }
    return CPU_COUNT(&cores) > 0 && sched_setaffinity(0, sizeof cores, &cores) == 0;
}

class Done : public NXTwitterQueryDelegate, public KLQHTTPRequestDelegate {
public:
    void photoUploadSucceededWithInfo(const platform::Value&) override { ended = true; }
    void photoUploadFailedWithError(const ZWTwitterError& error) override
    {
        std::cerr << "upload failed: " << error.domain << " " << error.code << "\n";
        ended = failed = true;
    }
    void requestFinished(const std::shared_ptr<KLQHTTPRequest>& request) override
    {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        sentAt = std::stod(request->responseHeader("X-Standin-Sent").value_or("0"));
        delay = now - sentAt;
        ended = true;
    }
    void requestFailed(const std::shared_ptr<KLQHTTPRequest>&) override { ended = failed = true; }
    std::atomic<bool> ended = false;
    bool failed = false;
    double sentAt = 0;
    double delay = 0;
};

// One upload on a job thread of its own; its seconds.
double uploadOnce(const std::string& access, const std::string& picture)
{
    auto done = std::make_shared<Done>();
    const auto start = Clock::now();
    std::thread job([&] {
        auto request = NXPhotoUploadRequest::initWithAccessTokenDelegate(access, done);
        request->uploadAndPostImageDataWithMessage(picture, std::nullopt);
        platform::RunLoop::current().runUntil([&] { return done->ended.load(); }, 120);
    });
    job.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double callbackDelayOnce(const std::string& access, const std::string& picture)
{
    auto token = OAuthToken::fromHTTPResponseBody(access);
    auto done = std::make_shared<Done>();
    std::thread job([&] {
        auto request = KLQFormDataRequest::requestWithURL(TwitterServiceSettings::twitPicURL() + "/1/upload.xml");
        request->setPostFormat(KLQFormDataRequest::multipartFormDataPostFormat);
        request->setPostValueForKey(TwitterServiceSettings::twitPicKey(), "key");
        request->setPostValueForKey(TwitterServiceSettings::consumerKey(), "consumer_token");
        request->setPostValueForKey(TwitterServiceSettings::consumerSecret(), "consumer_secret");
        request->setPostValueForKey(token->key, "oauth_token");
        request->setPostValueForKey(token->secret, "oauth_secret");
        request->setPostValueForKey("", "message");
        request->setDataForKey(picture, "media");
        request->setDelegate(done);
        request->start();
        platform::RunLoop::current().runUntil([&] { return done->ended.load(); }, 120);
    });
    job.join();
    return done->delay * 1000;
}

double curlOnce(const ServicesStandIn& standIn, const std::string& access, const std::string& picturePath)
{
    auto token = OAuthToken::fromHTTPResponseBody(access);
    std::ostringstream command;
    command << "/usr/bin/curl -s -o /dev/null --cacert '" << standIn.certificateAuthority() << "'"
            << " -F key=" << TwitterServiceSettings::twitPicKey()
            << " -F consumer_token=" << TwitterServiceSettings::consumerKey()
            << " -F consumer_secret=" << TwitterServiceSettings::consumerSecret() << " -F oauth_token=" << token->key
            << " -F oauth_secret=" << token->secret << " -F message="
            << " -F 'media=@" << picturePath << ";filename=file;type=application/octet-stream' '"
            << TwitterServiceSettings::twitPicURL() << "/1/upload.xml'";
    const auto start = Clock::now();
    if (std::system(command.str().c_str()) != 0)
        std::cerr << "curl failed\n";
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: TwitterPhotoUploadTool HOME PICTURE COUNT [CORES]\n";
        return 2;
    }
    if (!platform::Paths::setHome(argv[1])) {
        std::cerr << "cannot use " << argv[1] << " as the home folder\n";
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(in)), {});
    const int count = std::max(1, std::atoi(argv[3]));
    auto standIn = ServicesStandIn::start();
    if (!standIn || picture.empty()) {
        std::cerr << "the stand-in did not start, or the picture is empty\n";
        return 1;
    }
    standIn->pointApplicationHere();
    if (argc == 5 && !moveToCores(argv[4])) {
        std::cerr << "cannot move to cores " << argv[4] << "\n";
        return 1;
    }
    const std::string access = twitter_test::accessData();
    std::vector<double> ours, curl, ratios, delays;
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            ours.push_back(uploadOnce(access, picture));
            curl.push_back(curlOnce(*standIn, access, argv[2]));
        } else {
            curl.push_back(curlOnce(*standIn, access, argv[2]));
            ours.push_back(uploadOnce(access, picture));
        }
        ratios.push_back(ours.back() / curl.back());
        delays.push_back(callbackDelayOnce(access, picture));
    }
    std::printf("photo upload (%zu bytes), ms: Pelmo %s, curl -F %s, ratio Pelmo/curl %s\n", picture.size(),
        spread(scaled(ours, 1000), 1).c_str(), spread(scaled(curl, 1000), 1).c_str(), spread(ratios, 2).c_str());
    std::printf("reply end to job-thread callback, ms: %s\n", spread(delays, 2).c_str());
    return 0;
}
