#pragma once

#include "App/MainInterface.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/CaptureController/VKPhotoCaptureController.h"
#include "Classes/CaptureController/VKPhotoUIController.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// The launched application on virtual time, its camera fed with a small JPEG of our own: a green
// frame around a grey centre half. A person's taps go to the window.
class CameraScreenFixture : public testing::Test {
protected:
    static constexpr int frameWidth = 480;
    static constexpr int frameHeight = 640;

    ~CameraScreenFixture() override
    {
        if (delegate) {
            delegate->stopGeoTagTimer();
            EXPECT_TRUE(pelmo::test::runMainUntil([this] { return !delegate->mIsThreadActive(); }));
            // Saves still on the queue reach the library before the home goes.
            VKBGOperations::sharedPhotoOperations()->finishPendingSaves();
            platform::RunLoop::main().runFor(0.0);
        }
        delegate.reset();
        platform::Application::reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
        platform::RunLoop::resetMain();
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    // Feeds the camera, then launches; settings changed before take effect from the first shot.
    void launch()
    {
        writeFrame();
        ASSERT_TRUE(platform::CameraFeed::shared().useFiles({ framePath() }));
        delegate = MainInterface::load();
        platform::Application::shared().launch();
        camera = delegate->mRootViewController();
        // The bar unfreezes on the turn after the camera came into view.
        platform::RunLoop::main().runFor(0.0);
    }

    std::filesystem::path framePath() const { return home.root() / "frame.jpg"; }

    void writeFrame() const
    {
        auto context = platform::BitmapContext::createImageContext({ frameWidth, frameHeight }, true, 1.0);
        context->setFillColor({ 0.0, 0.8, 0.0, 1.0 });
        context->fillRect({ 0, 0, frameWidth, frameHeight });
        context->setFillColor({ 0.5, 0.5, 0.5, 1.0 });
        context->fillRect({ frameWidth / 4.0, frameHeight / 4.0, frameWidth / 2.0, frameHeight / 2.0 });
        const auto bytes = context->makeImage()->jpegData(0.9);
        ASSERT_TRUE(platform::FileManager::writeAtomically(framePath(), bytes));
    }

    std::shared_ptr<VKPhotoCaptureController> photoController() const
    {
        return std::dynamic_pointer_cast<VKPhotoCaptureController>(camera->mMediaCaptureController());
    }

    std::shared_ptr<VKPhotoUIController> overlay() const { return photoController()->mPhotoUIController(); }

    void tap(platform::Point point) const { delegate->window()->tap(point); }
    // The centre of the shutter in the bottom bar.
    void tapShutter() const { tap({ 164.5, 447.5 }); }

    // One auto-saved shot: the shutter, the capture on its thread, and the controls back.
    void shoot() const
    {
        const int before = VKBGOperations::pendingBackgroundSaveCount();
        const auto rowsBefore = VKDataSource::sharedDataSource()->getAll().size();
        tapShutter();
        // A zoomed photo is prepared a moment after it arrives. A quick save may be done before
        // the pending count is looked at, so a new row counts too. The steps are of virtual time;
        // a machine busy with other tests may take a while over each.
        ASSERT_TRUE(pelmo::test::runMainUntil(
            [&] {
                platform::RunLoop::main().runFor(0.01);
                return VKBGOperations::pendingBackgroundSaveCount() > before
                    || VKDataSource::sharedDataSource()->getAll().size() > rowsBefore;
            },
            60.0));
        platform::RunLoop::main().runFor(1.0);
    }

    static void waitForSaves()
    {
        ASSERT_TRUE(pelmo::test::runMainUntil([] { return VKBGOperations::pendingBackgroundSaveCount() == 0; }));
    }

    TestHome home;
    platform::VirtualClock clock;
    std::shared_ptr<PelmoAppDelegate> delegate;
    std::shared_ptr<RootViewController> camera;
};
