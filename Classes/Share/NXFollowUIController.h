#pragma once

#include <memory>

namespace platform {
class ViewController;
}

// A stand-in for the follow prompt until the sharing issue builds it: it is never due, so the
// camera screen never makes one, and a made one shows nothing. The sharing issue replaces it.
class NXFollowUIController {
public:
    // Counts a return to the foreground towards the next time the prompt is due.
    static void handleFollowDisplayStateOnLaunchCount() { }
    static bool shouldDisplayFollow() { return false; }

    static std::shared_ptr<NXFollowUIController> initWithOwner(const std::shared_ptr<platform::ViewController>& owner);

    void setupFollowView() { }
    void addFollowView() { }
    void addFollowViewIfNotVisible() { }
    void removeFollowView() { }
};
