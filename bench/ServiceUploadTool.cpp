// Sends a movie the way the share screens do, for the side-by-side script that times it against
// curl:
//   ServiceUploadTool HOME facebook URL MOVIE   the Facebook video body, streamed from the file
//   ServiceUploadTool HOME youtube URL MOVIE    a resumable upload in pieces of 500,000 bytes
//   ServiceUploadTool HOME twitvid URL MOVIE    the TwitVid upload form, streamed from the file
// URL is the sink's address; the tool runs the main run loop until the upload has ended.
#include "Classes/Share/FBRequest.h"
#include "Clients/FBSession.h"
#include "Clients/GDataService.h"
#include "Clients/TwitVidClient.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cstdio>
#include <string>

namespace {

class Outcome : public FBRequestDelegate {
public:
    void requestDidLoad(FBRequest&, const XMLNode&) override { done = ok = true; }
    void requestDidFailWithError(FBRequest&, const FBError& error) override
    {
        std::fprintf(stderr, "%d %s\n", error.code, error.description.c_str());
        done = true;
    }
    bool done = false;
    bool ok = false;
};

bool facebook(const std::string& url, const std::string& movie)
{
    platform::UserDefaults::standard().setObjectForKey(platform::Value(url), FBSession::VideoURLKey);
    auto session = std::make_shared<FBSession>("key", "secret", std::weak_ptr<FBSessionDelegate>());
    session->beginSession("session", "sessionsecret", 1, 0);
    auto outcome = std::make_shared<Outcome>();
    auto request = FBRequest::requestWithSession(session, outcome);
    request->setMFilePath(movie);
    request->callParams("facebook.video.upload", { { "title", "bench" } });
    platform::RunLoop::main().runUntil([&] { return outcome->done; }, 3600);
    return outcome->ok;
}

bool youtube(const std::string& url, const std::string& movie)
{
    auto service = std::make_shared<GDataService>("youtube", "bench");
    service->setAuthToken("token");
    bool done = false;
    bool ok = false;
    auto ticket = service->uploadFile(url + "/resumable", "<entry/>", "video/quicktime", "movie.mov", movie, {},
        [&](std::optional<std::string>, std::optional<GDataError> error) {
            if (error)
                std::fprintf(stderr, "%d %s\n", error->code, error->description.c_str());
            ok = !error;
            done = true;
        });
    platform::RunLoop::main().runUntil([&] { return done; }, 3600);
    return ok;
}

class TwitVidOutcome : public TwitVidClientDelegate {
public:
    void twitVidRequestDidAnswer(TwitVidRequest&, const platform::Dictionary&) override { done = ok = true; }
    void twitVidRequestDidFail(TwitVidRequest&, const TwitVidFailure& failure) override
    {
        std::fprintf(stderr, "%s %d %s\n", failure.domain.c_str(), failure.code, failure.description.c_str());
        done = true;
    }
    bool done = false;
    bool ok = false;
};

bool twitvid(const std::string& url, const std::string& movie)
{
    auto outcome = std::make_shared<TwitVidOutcome>();
    auto client = TwitVidClient::create(url, outcome);
    auto request = client->uploadAndPost(movie, "bench", {}, false);
    if (!request)
        return false;
    platform::RunLoop::main().runUntil([&] { return outcome->done; }, 3600);
    return outcome->ok;
}

constexpr char usage[] = "usage: ServiceUploadTool HOME facebook|youtube|twitvid URL MOVIE\n";

}

int main(int argc, char** argv)
{
    if (argc != 5 || !platform::Paths::setHome(argv[1])) {
        std::fputs(usage, stderr);
        return 2;
    }
    platform::Thread::markCurrentAsMain();
    const std::string mode = argv[2];
    bool ok = false;
    if (mode == "facebook")
        ok = facebook(argv[3], argv[4]);
    else if (mode == "youtube")
        ok = youtube(argv[3], argv[4]);
    else if (mode == "twitvid")
        ok = twitvid(argv[3], argv[4]);
    else
        std::fputs(usage, stderr);
    return ok ? 0 : 1;
}
