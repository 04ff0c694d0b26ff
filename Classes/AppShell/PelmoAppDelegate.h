#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/ApplicationDelegate.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

class EAGLView;
class RootViewController;

namespace platform {
class Timer;
class Window;
}

// Posted when an audio-session interruption begins and ends, with no object.
inline constexpr std::string_view AudioSessionInterruptionBegin = "AudioSessionInterruptionBegin";
inline constexpr std::string_view AudioSessionInterruptionEnd = "AudioSessionInterruptionEnd";

// The application's delegate: prepares the library folders, the audio session and the WiFi
// server's web pages at launch, shows the camera screen, passes application events on to it,
// runs the periodic geotag refresh on a thread of its own, and offers every screen the camera
// screen, the shared GL view and a snapshot of that view.
//
// The entry point makes the window, this delegate, the camera screen and the shared GL view and
// connects them (setWindow, setMRootViewController, setMGLView) before the launch.
class PelmoAppDelegate : public platform::ApplicationDelegate, public std::enable_shared_from_this<PelmoAppDelegate> {
public:
    // Registers the default settings and gives the library the transcoder to read movies with;
    // runs before any delegate is made.
    static void initialize();
    static std::shared_ptr<PelmoAppDelegate> create();
    // The running application's delegate; empty when it is not one of these.
    static std::shared_ptr<PelmoAppDelegate> appDelegate();
    // The shared GL view's current frame, upright, at the view's size and scale; main thread.
    static std::optional<platform::Image> imageFromGLView();

    void applicationDidFinishLaunching(platform::Application& application) override;
    void applicationDidBecomeActive(platform::Application& application) override;
    void applicationDidEnterBackground(platform::Application& application) override;
    void applicationWillEnterForeground(platform::Application& application) override;
    bool applicationHandleOpenURL(platform::Application& application, const std::string& url) override;
    void applicationWillTerminate(platform::Application& application) override;

    // The geotag refresh: a 180 s timer on the caller's run loop that also fires at once; each
    // fire starts a thread that runs the location service until it has a result. Starting stops
    // a running refresh first.
    void startGeoTagTimer();
    void geoTagTimerFired();
    // Stops the timer and asks a running refresh thread to end (within a second).
    void invalidateGeoTagTimer();
    // The same, then turns the caller's run loop until the thread has ended, for 5 s at most.
    void stopGeoTagTimer();

    void soundSetUp();

    std::shared_ptr<platform::Window> window() const { return window_; }
    void setWindow(std::shared_ptr<platform::Window> window) { window_ = std::move(window); }
    std::shared_ptr<EAGLView> mGLView() const { return mGLView_; }
    void setMGLView(std::shared_ptr<EAGLView> view) { mGLView_ = std::move(view); }
    std::shared_ptr<RootViewController> mRootViewController() const { return mRootViewController_; }
    void setMRootViewController(std::shared_ptr<RootViewController> controller);
    bool mIsInfoFetched() const { return mIsInfoFetched_; }
    void setMIsInfoFetched(bool fetched) { mIsInfoFetched_ = fetched; }
    bool mIsThreadActive() const { return mIsThreadActive_; }
    bool mShouldResumeSessions() const { return mShouldResumeSessions_; }
    void setMShouldResumeSessions(bool resume) { mShouldResumeSessions_ = resume; }

    ~PelmoAppDelegate() override;

private:
    PelmoAppDelegate() = default;

    void startGeoTagLocationUpdating();

    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<EAGLView> mGLView_;
    std::shared_ptr<RootViewController> mRootViewController_;
    std::unique_ptr<platform::Timer> mGeoTagUpdateTimer_;
    // Shared with the refresh thread.
    std::atomic<bool> mIsInfoFetched_ = false;
    std::atomic<bool> mIsThreadActive_ = false;
    bool mShouldResumeSessions_ = false;
};
