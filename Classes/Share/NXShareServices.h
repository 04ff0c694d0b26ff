#pragma once

#include "Classes/Share/NXUploadService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NXUploadOperation;
class ShareAccountEvents;

namespace platform {
class ViewController;
}

// How the share screen and the upload queue reach one service's account: whether it is ticked
// for the next upload, whether it is signed in, and how a job for one photo is made. The real
// accounts fill the table in; a test puts stand-ins in their place.
struct NXShareServiceAccess {
    std::function<bool()> canUpload;
    std::function<void(bool)> setCanUpload;
    std::function<bool()> isSignedIn;
    // Marks the account signed in as a sign-in reaches the share screen; none for Facebook, whose
    // session says so itself.
    std::function<void(bool)> setSignedIn;
    std::function<std::shared_ptr<NXUploadOperation>(std::int64_t mediaId, std::vector<std::string> tags)> makeJob;
    // The saved sign-in taken up again, once per launch, telling the share screen.
    std::function<void(const std::shared_ptr<ShareAccountEvents>&)> resumeSession;
    // The account's own screen, reporting to the share screen.
    std::function<std::shared_ptr<platform::ViewController>(const std::shared_ptr<ShareAccountEvents>&)> accountScreen;
    // A request of the account still under way is dropped as the share screen closes.
    std::function<void()> cancelRequest;
};

class NXShareServices {
public:
    static NXShareServiceAccess& access(NXUploadService service);
    // Back to the real accounts.
    static void reset();
};
