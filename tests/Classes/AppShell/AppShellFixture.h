#pragma once

#include "App/MainInterface.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/UI/Application.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The camera screen's side of the application events, as they arrive.
class RecordingCameraScreen : public RootViewController {
public:
    void cleanupAfterApplicationResigns() override { calls.push_back("becameActive"); }
    void handleApplicationWillEnterForegroundCallback() override { calls.push_back("willEnterForeground"); }
    void handleApplicationDidEnterBackgroundCallback() override { calls.push_back("didEnterBackground"); }

    std::vector<std::string> calls;
};

// A fresh home and the four objects of the main interface, on virtual time; the camera screen
// records what it is told.
class AppShellFixture : public testing::Test {
protected:
    ~AppShellFixture() override
    {
        // On virtual time the five seconds of the stop pass at once: the thread gets real ones.
        if (delegate) {
            delegate->stopGeoTagTimer();
            EXPECT_TRUE(pelmo::test::runMainUntil([this] { return !delegate->mIsThreadActive(); }));
        }
        delegate.reset();
        camera.reset();
        platform::Application::reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
        platform::RunLoop::resetMain();
    }

    // What the entry point does.
    void loadAndLaunch()
    {
        delegate = MainInterface::load();
        camera = std::make_shared<RecordingCameraScreen>();
        delegate->setMRootViewController(camera);
        platform::Application::shared().launch();
    }

    TestHome home;
    platform::VirtualClock clock;
    std::shared_ptr<PelmoAppDelegate> delegate;
    std::shared_ptr<RecordingCameraScreen> camera;
};
