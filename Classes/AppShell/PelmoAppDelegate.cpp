/*
 * Ties the application's life cycle to the camera screen and shared services. initialize sets
 * static hooks that later objects look up, and create runs it before making the delegate. The
 * launch callback prepares folders, audio and web pages and shows the camera screen, and the
 * activity callbacks then forward to that screen. The geotag refresh shares two atomic flags with
 * one detached thread: mIsThreadActive_ admits one thread at a time, and mIsInfoFetched_ tells it
 * to stop.
 */
#include "Classes/AppShell/PelmoAppDelegate.h"

#include "Classes/AppShell/MovieFirstFrame.h"
#include "Classes/AppShell/WebFolderInstaller.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/Flickr/NXFlickrManager.h"
#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/Model/MediaFolderReconciler.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/QuickRoll/QuickRollViewController.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQTemporaryFile.h"
#include "Classes/VideoRecorder/FFmpeg/QuickTimeMovieWriter.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/GL/GLBindGuard.h"
#include "Platform/GL/GLES.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/CaptureMovieFileOutput.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"

using platform::AudioSession;
using platform::AudioSessionCategory;

namespace {

// In seconds; a tick that finds a refresh thread still running does nothing, so refreshes never
// overlap.
constexpr double geoTagRefreshInterval = 180.0;
// The refresh thread checks its stop flag after each step of this many seconds, so a stop is seen
// within about a second.
constexpr double refreshThreadStep = 1.0;
constexpr double stopWaitStep = 0.5;
constexpr int stopWaitSteps = 10;

// Plays the application's sounds without stopping music that another application plays.
void configureAudioCategory()
{
    auto& session = AudioSession::shared();
    if (session.isOtherAudioPlaying()) {
        session.setCategory(AudioSessionCategory::AmbientSound);
        (void)session.setActive(true);
        return;
    }
    // With nothing else playing, the session is activated while in the playback category and only
    // then set back to ambient, so both branches leave it ambient.
    session.setCategory(AudioSessionCategory::MediaPlayback);
    (void)session.setActive(true);
    session.setCategory(AudioSessionCategory::AmbientSound);
}

// A delegate that is gone counts as not recording, so the category goes back to ambient.
void audioInterruptionListener(const std::weak_ptr<PelmoAppDelegate>& delegate, platform::AudioInterruptionState state)
{
    auto& session = AudioSession::shared();
    auto& center = platform::NotificationCenter::defaultCenter();
    if (state == platform::AudioInterruptionState::Begin) {
        (void)session.setActive(false);
        center.post(AudioSessionInterruptionBegin);
        return;
    }
    (void)session.setActive(true);
    center.post(AudioSessionInterruptionEnd);
    // A recording in progress keeps the category it records with.
    auto strong = delegate.lock();
    auto camera = strong ? strong->mRootViewController() : nullptr;
    if (!camera || !camera->mShouldStopVideoAtBackGround())
        session.setCategory(AudioSessionCategory::AmbientSound);
}

}

void PelmoAppDelegate::initialize()
{
    VKDefaultSettings::registerDefaults();
    MediaFolderReconciler::setFirstFrameReader(movieFirstFrame);
    platform::CaptureMovieFileOutput::setMovieWriterFactory(QuickTimeMovieWriter::create);
    // A capture session's runtime error rebuilds the camera through the screen's disappear and
    // appear only while the screen is in view: a covered screen makes its new capture when it
    // comes back.
    VKAVFoundationController::setCameraScreenProvider([]() -> std::shared_ptr<platform::ViewController> {
        auto delegate = appDelegate();
        auto screen = delegate ? delegate->mRootViewController() : nullptr;
        return screen && screen->isInView() ? screen : nullptr;
    });
}

std::shared_ptr<PelmoAppDelegate> PelmoAppDelegate::create()
{
    initialize();
    // Constructed with new because the constructor is private, which make_shared cannot call.
    return std::shared_ptr<PelmoAppDelegate>(new PelmoAppDelegate());
}

PelmoAppDelegate::~PelmoAppDelegate() = default;

std::shared_ptr<PelmoAppDelegate> PelmoAppDelegate::appDelegate()
{
    return std::dynamic_pointer_cast<PelmoAppDelegate>(platform::Application::shared().delegate());
}

void PelmoAppDelegate::setMRootViewController(std::shared_ptr<RootViewController> controller)
{
    mRootViewController_ = std::move(controller);
}

void PelmoAppDelegate::applicationDidFinishLaunching(platform::Application&)
{
    mIsInfoFetched_ = false;
    mIsThreadActive_ = false;
    if (window_)
        window_->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
    // A request body of a run that was killed mid-upload holds the accounts' keys and tokens.
    KLQTemporaryFile::removeLeftovers();
    mShouldResumeSessions_ = true;
    soundSetUp();
    WebFolderInstaller::installIfNeeded(platform::Bundle::main(), platform::Paths::documentsDirectory());
    VKEditController::setQuickRollOpener([] { return QuickRollViewController::create(); });
    // The camera mode is set before the screen's view joins the window; without a camera screen
    // the window is still made visible, empty.
    if (mRootViewController_) {
        mRootViewController_->setMCameraMode(VKCameraModePhoto);
        if (window_)
            window_->addSubview(mRootViewController_->view());
    }
    if (window_)
        window_->makeKeyAndVisible();
}

void PelmoAppDelegate::applicationDidBecomeActive(platform::Application&)
{
    if (mRootViewController_)
        mRootViewController_->cleanupAfterApplicationResigns();
}

void PelmoAppDelegate::applicationDidEnterBackground(platform::Application&)
{
    if (mRootViewController_)
        mRootViewController_->handleApplicationDidEnterBackgroundCallback();
}

void PelmoAppDelegate::applicationWillEnterForeground(platform::Application&)
{
    if (mRootViewController_)
        mRootViewController_->handleApplicationWillEnterForegroundCallback();
}

bool PelmoAppDelegate::applicationHandleOpenURL(platform::Application& application, const std::string& url)
{
    NXFlickrManager::sharedManager()->applicationHandleOpenURL(application, url);
    return true;
}

void PelmoAppDelegate::applicationWillTerminate(platform::Application&)
{
    auto store = VKDataSource::sharedDataSource();
    // Unsaved media go first, then the store's cleanup; stopGeoTagTimer may then turn this run
    // loop for up to 5 s while the refresh thread ends.
    store->removeUnsavedMedias();
    store->cleanUp();
    stopGeoTagTimer();
    auto& defaults = platform::UserDefaults::standard();
    // The video filter and camera swap mode are reset to 0 on every normal exit, so the next
    // launch starts with neither carried over.
    defaults.setObjectForKey(platform::Value::fromInt(0), VKSettingsKeys::VideoFilterKey);
    defaults.setObjectForKey(platform::Value::fromShort(0), VKSettingsKeys::SwapCameraMode);
}

void PelmoAppDelegate::soundSetUp()
{
    auto& session = AudioSession::shared();
    // The listener captures a weak pointer, as the session keeps it for later interruptions and
    // must not keep the delegate alive.
    session.initialize(
        [weak = weak_from_this()](platform::AudioInterruptionState state) { audioInterruptionListener(weak, state); });
    session.setCategory(AudioSessionCategory::AmbientSound);
    configureAudioCategory();
}

void PelmoAppDelegate::startGeoTagTimer()
{
    // Stopping first drops any earlier timer and may wait for a running thread; the stop flag it
    // sets is cleared again by geoTagTimerFired before a new thread starts.
    stopGeoTagTimer();
    mGeoTagUpdateTimer_ = platform::Timer::schedule(
        geoTagRefreshInterval, platform::Timer::Repeats::Yes, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->geoTagTimerFired();
        });
    geoTagTimerFired();
}

void PelmoAppDelegate::geoTagTimerFired()
{
    // Only one refresh thread at a time: a tick during a refresh is dropped.
    if (mIsThreadActive_)
        return;
    mIsThreadActive_ = true;
    // Cleared here rather than on the new thread, so that a stop asked for before the thread
    // runs is still seen by it.
    mIsInfoFetched_ = false;
    // The thread holds a strong reference, so the delegate outlives it; shared_from_this needs the
    // delegate to be owned by a shared_ptr, as create arranges.
    if (!platform::Thread::detach([self = shared_from_this()] { self->startGeoTagLocationUpdating(); })) {
        // The timer's next tick tries again.
        mIsThreadActive_ = false;
        platform::log("GeoTag refresh: no thread to run on");
    }
}

void PelmoAppDelegate::startGeoTagLocationUpdating()
{
    platform::Thread::setName("GeoTagRefresh");
    auto service = VKGeoTagDelegate::sharedGeoTagDelegate();
    service->startUpdating();
    // Ends only when another thread sets mIsInfoFetched_, through invalidateGeoTagTimer or
    // setMIsInfoFetched; until then this thread's run loop turns in 1 s steps.
    while (!mIsInfoFetched_)
        platform::RunLoop::current().runFor(refreshThreadStep);
    service->stopUpdating();
    // Cleared last, after the service stops, so a waiting stopGeoTagTimer returns only once
    // updating has ended.
    mIsThreadActive_ = false;
}

void PelmoAppDelegate::invalidateGeoTagTimer()
{
    if (mGeoTagUpdateTimer_) {
        mGeoTagUpdateTimer_->invalidate();
        mGeoTagUpdateTimer_.reset();
    }
    // Set even with no timer, so a running thread stops at its next check.
    mIsInfoFetched_ = true;
}

void PelmoAppDelegate::stopGeoTagTimer()
{
    invalidateGeoTagTimer();
    // The caller's run loop keeps turning while waiting; after 5 s it returns even if the thread
    // is still running.
    for (int step = 0; step < stopWaitSteps && mIsThreadActive_; ++step)
        platform::RunLoop::current().runFor(stopWaitStep);
}

std::optional<platform::Image> PelmoAppDelegate::imageFromGLView()
{
    auto delegate = appDelegate();
    auto view = delegate ? delegate->mGLView() : nullptr;
    // No delegate, no GL view, or a view whose context cannot be made current gives no image.
    if (!view || !view->activate())
        return std::nullopt;
    // The framebuffer's own size: at a scale of 2 it has twice the view's points each way.
    const int width = view->backingWidth();
    const int height = view->backingHeight();
    // RGBX is four bytes a pixel, so a 640-pixel row is 2560 bytes, a multiple of 4, matching the
    // pack alignment below with no row padding.
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    if (!pixels)
        return std::nullopt;
    {
        // Whoever draws next finds the framebuffer they had bound.
        platform::GLFramebufferBinding bind(view->viewFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    }
    const platform::Image frame(std::move(pixels));
    const platform::Size size = view->bounds().size;
    // An opaque context in points at the view's scale: a 320 × 480 view at scale 2 holds 640 × 960
    // pixels, the same as the framebuffer read.
    auto context = platform::BitmapContext::createImageContext(size, true, view->contentScaleFactor());
    if (!context)
        return std::nullopt;
    // GL's rows run bottom up; drawn the bitmap way into a top-down context they come out upright.
    context->drawImage({ { 0, 0 }, size }, frame);
    return context->makeImage();
}
