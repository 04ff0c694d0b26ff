#pragma once

#include "Classes/CaptureController/Common/MediaUICallBackDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/CaptureController/VKPhotoUIController.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Services/Accelerometer.h"
#include "Platform/Services/Reachability.h"

#include "Platform/UI/UIFixture.h"
#include "Platform/UI/Window.h"
#include "Support/TestHome.h"

#include <vector>

// What the overlay asks of its capture controller, with the virtual time of each shot.
class RecordingCaptureController : public MediaUICallBackDelegate {
public:
    void zoomMedia(const platform::AffineTransform& transform) override { zooms.push_back(transform.a); }
    void saveMediaInBG() override { ++saves; }
    void captureWithBackgroundSavingOpForState(VKCaptureState state) override
    {
        EXPECT_EQ(state, VKCaptureStatePhoto);
        shots.push_back(platform::Clock::now());
    }

    std::vector<double> zooms;
    std::vector<platform::Clock::TimePoint> shots;
    int saves = 0;
};

// A camera screen in the key window with a photo overlay over its view, on virtual time, in a
// fresh home with the default settings and no network.
class OverlayFixture : public UIFixture {
protected:
    OverlayFixture()
    {
        VKDefaultSettings::registerDefaults();
        platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
        platform::AudioPlayer::clearPlayed();
        window->makeKeyAndVisible(); // again: the fresh home began with fresh singletons
        screen = RootViewController::create();
        {
            // Not brought into view, so that the screen makes no capture and overlay of its own:
            // the overlay under test is the only one, over the screen's bar as in photo mode.
            platform::Window::AppearanceScope outsideAppearance;
            window->addSubview(screen->view());
        }
        screen->view()->addSubview(screen->mBottomBarView());
    }

    ~OverlayFixture() override
    {
        if (overlay)
            overlay->tearDown();
        platform::Accelerometer::sharedAccelerometer().setDelegate({});
        platform::Reachability::shared().setOverride(std::nullopt);
    }

    void makeOverlay()
    {
        overlay = VKPhotoUIController::initWithViewDelegate(screen->view(), controller);
        overlay->setupBackgroundSavingUI();
    }

    static void setBool(std::string_view key, bool value)
    {
        platform::UserDefaults::standard().setBoolForKey(value, key);
    }
    static bool boolSetting(std::string_view key) { return platform::UserDefaults::standard().boolForKey(key); }
    static double secondsSince(platform::Clock::TimePoint start, platform::Clock::TimePoint end)
    {
        return platform::Clock::seconds(end - start);
    }

    TestHome home;
    std::shared_ptr<RootViewController> screen;
    std::shared_ptr<RecordingCaptureController> controller = std::make_shared<RecordingCaptureController>();
    std::shared_ptr<VKPhotoUIController> overlay;
};
