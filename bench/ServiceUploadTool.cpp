// Sends a movie the way the share screens do, for the side-by-side script that times it against
// curl:
//   ServiceUploadTool HOME facebook URL MOVIE   the Facebook video body, streamed from the file
//   ServiceUploadTool HOME youtube URL MOVIE    a resumable upload in pieces of 500,000 bytes
// URL is the sink's address; the tool runs the main run loop until the upload has ended.
#include "Classes/Share/FBRequest.h"
#include "Clients/FBSession.h"
#include "Clients/GDataService.h"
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

}

int main(int argc, char** argv)
{
    if (argc != 5 || !platform::Paths::setHome(argv[1])) {
        std::fputs("usage: ServiceUploadTool HOME facebook|youtube URL MOVIE\n", stderr);
        return 2;
    }
    platform::Thread::markCurrentAsMain();
    const std::string mode = argv[2];
    const bool ok = mode == "facebook" ? facebook(argv[3], argv[4]) : youtube(argv[3], argv[4]);
    return ok ? 0 : 1;
}
