/*
 * Launches the application on a virtual clock inside a test home, keeps its delegate and root
 * camera controller, and opens the media browser by tapping the camera's "Vudod Uviz" control as a
 * person would. Taps go through the window at the centre of a view found by accessibility label,
 * or at the centre of a drawn thumbnail cell. Each tap waits for screen slides to end and is
 * followed by a zero-length run of the main loop. Teardown flushes the geotag timer and pending
 * saves and releases the controllers before the application and main loop are reset. Media comes
 * from the shared data source or from an outside ffmpeg, and the photo database is read back with
 * sqlite3.
 */
#pragma once

#include "App/MainInterface.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/MediaBrowser/NXMediaBrowser.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/QuickRoll/QuickRollViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/Window.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The launched application on virtual time with the browser opened from the camera's "Vudod
// Uviz" button; a person's taps go to the window, at the views they name.
class QuickRollFixture : public testing::Test {
protected:
    // Alert and action-sheet records are cleared before loading, so alerts from an earlier test
    // are not seen; the zero-second run lets work queued by the launch be handled before the test
    // body starts.
    QuickRollFixture()
    {
        platform::AlertView::resetRecord();
        platform::ActionSheet::resetRecord();
        delegate = MainInterface::load();
        platform::Application::shared().launch();
        camera = delegate->mRootViewController();
        platform::RunLoop::main().runFor(0.0);
    }

    // The delegate's timer is stopped and pending saves are finished while the delegate still
    // exists, and the loop is drained so their callbacks run; only then are the controllers
    // dropped and the application, GL context and main loop reset for the next test.
    ~QuickRollFixture() override
    {
        delegate->stopGeoTagTimer();
        VKBGOperations::sharedPhotoOperations()->finishPendingSaves();
        platform::RunLoop::main().runFor(0.0);
        browserNavigation.reset();
        delegate.reset();
        camera.reset();
        platform::Application::reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
        platform::RunLoop::resetMain();
    }

    // A photo of one colour with its three files, first in the library.
    static std::int64_t addPhoto(platform::Color colour = { 1, 0, 0, 1 })
    {
        // An opaque 64 by 48 context at scale 1, filled entirely with the colour.
        auto context = platform::BitmapContext::createImageContext({ 64, 48 }, true, 1.0);
        context->setFillColor(colour);
        context->fillRect({ 0, 0, 64, 48 });
        const auto image = *context->makeImage();
        auto store = VKDataSource::sharedDataSource();
        const auto id = store->createAndAddPhoto(image);
        auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(id));
        // The && chain stops at the first failed save, so later sizes are not written once one
        // fails; the failure is only recorded and the id is still returned.
        EXPECT_TRUE(photo->saveOriginalImage(image) && photo->saveMediumImage(image) && photo->saveThumbImage(image));
        return id;
    }

    // A movie of `seconds` made by an independent tool.
    std::filesystem::path makeMovie(const std::string& name, double seconds = 1.5)
    {
        // The lavfi colour source at 10 frames a second gives, for the default 1.5 seconds, 15
        // blue 64 by 48 frames; a failed run is only recorded and the path is returned anyway.
        const auto movie = scratch / name;
        EXPECT_TRUE(pelmo::test::runProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "color=c=blue:s=64x48:r=10:d=" + std::to_string(seconds), "-c:v", "mpeg4", movie.string() }));
        return movie;
    }

    void openBrowser()
    {
        // The loop runs first so the camera screen is in place before the named tap. The browser
        // is the camera's modal navigation controller with a QuickRollViewController at its top,
        // and a failed ASSERT returns early with those members left as they were.
        platform::RunLoop::main().runFor(0.0);
        tapNamed("Vudod Uviz");
        browserNavigation = std::dynamic_pointer_cast<platform::NavigationController>(camera->modalViewController());
        ASSERT_TRUE(browserNavigation);
        browser = std::dynamic_pointer_cast<QuickRollViewController>(browserNavigation->topViewController());
        ASSERT_TRUE(browser);
    }

    // The browser on top of the navigation: the normal one, or the options screen over it.
    std::shared_ptr<QuickRollViewController> top() const
    {
        // Null when the top controller is not a QuickRollViewController.
        return std::dynamic_pointer_cast<QuickRollViewController>(browserNavigation->topViewController());
    }

    void openOptions()
    {
        tapNamed("Options");
        // Reads the mode of whichever browser is on top after the tap, so it checks the screen the
        // tap brought up.
        ASSERT_EQ(top()->mDisplayMode(), 2);
    }

    // Taps the grid's cell of the list's medium at `index` in the top browser.
    void tapMedium(long index)
    {
        // Slides must end first so the cell's rectangle is final; the rectangle is used as window
        // coordinates, so a cell at (10, 20) sized 80 by 60 is tapped at (50, 50).
        platform::ScreenSlides::shared().runUntilEnded();
        auto rect = top()->mMediaBrowser()->thumbnailRectForIndex(index);
        ASSERT_TRUE(rect) << "medium " << index << " is not drawn";
        delegate->window()->tap(
            platform::Point { rect->origin.x + rect->size.width / 2, rect->origin.y + rect->size.height / 2 });
        platform::RunLoop::main().runFor(0.0);
    }

    // Depth-first search by accessibility label: a hidden or fully transparent view hides its
    // whole subtree, subviews are tried from the last to the first so the frontmost match wins,
    // and a view is matched only after all its descendants; null when nothing matches.
    static std::shared_ptr<platform::View> findNamed(
        const std::shared_ptr<platform::View>& view, const std::string& name)
    {
        if (view->isHidden() || view->alpha() <= 0.0)
            return nullptr;
        const auto& subviews = view->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            if (auto found = findNamed(*it, name))
                return found;
        }
        return view->accessibilityLabel() == name ? view : nullptr;
    }

    std::shared_ptr<platform::Button> button(const std::string& name) const
    {
        // Null both when no view has the label and when the match is not a Button.
        return std::dynamic_pointer_cast<platform::Button>(findNamed(delegate->window(), name));
    }

    // As a person does, once the screen has come to rest.
    void tapNamed(const std::string& name) const
    {
        platform::ScreenSlides::shared().runUntilEnded();
        auto view = findNamed(delegate->window(), name);
        ASSERT_TRUE(view) << "no view named " << name;
        // Converting to the null view gives window coordinates, where the tap is delivered at the
        // frame's centre; the loop run afterwards lets the tapped control's actions take effect.
        const auto frame = view->convertRectToView(view->bounds(), nullptr);
        delegate->window()->tap(
            platform::Point { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 });
        platform::RunLoop::main().runFor(0.0);
    }

    static std::shared_ptr<platform::AlertView> lastAlert()
    {
        // The last entry of the visible alerts, or null when none is shown.
        auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    static std::shared_ptr<NXMediaBrowserDataSource> list()
    {
        return NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
    }

    // What an independent reader finds in the photo database.
    std::string sql(const std::string& query) const
    {
        // An outside sqlite3 reads the PhotoLibrary file under the test documents; a failed run
        // yields "?", so comparisons fail instead of reading an empty result.
        return pelmo::test::runProgram({ "sqlite3", (home.documents() / "PhotoLibrary").string(), query })
            .value_or("?");
    }

    // Members are built before the constructor body runs, so the test home, virtual clock and
    // scratch folder exist before the application loads.
    TestHome home;
    platform::VirtualClock clock;
    pelmo::test::ScratchFolder scratch;
    std::shared_ptr<PelmoAppDelegate> delegate;
    std::shared_ptr<RootViewController> camera;
    std::shared_ptr<platform::NavigationController> browserNavigation;
    std::shared_ptr<QuickRollViewController> browser;
};
