#pragma once

#include "Classes/Model/MediaFixture.h"
#include "Classes/Model/VKVideo.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"

#include <filesystem>
#include <memory>
#include <string>

// The library of a fresh home and, in a window, a plain screen standing for the camera screen at
// the root of the presentations, on virtual time.
class VideoScreenFixture : public MediaFixture {
protected:
    ~VideoScreenFixture() override
    {
        window.reset();
        camera.reset();
        platform::AlertView::resetRecord();
        platform::RunLoop::resetMain();
    }

    void SetUp() override
    {
        MediaFixture::SetUp();
        platform::AlertView::resetRecord();
        window->makeKeyAndVisible();
        window->addSubview(camera->view());
    }

    // A saved video with its picture files; its movie is made by ffmpeg and lasts `seconds`.
    static std::shared_ptr<VKVideo> addVideo(double seconds = 2.0)
    {
        auto record = store()->createAndAddVideoWithDuration(seconds);
        EXPECT_TRUE(pelmo::test::runProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "color=c=yellow:s=64x48:r=10:d=" + std::to_string(seconds), "-c:v", "mpeg4",
            record->getAbsouluteMediaPath().string() }));
        finish(*record);
        return record;
    }

    // A saved video whose movie is `bytes` long: only the size matters, so the file is sparse.
    static std::shared_ptr<VKVideo> addVideoOfSize(std::uintmax_t bytes)
    {
        auto record = store()->createAndAddVideoWithDuration(1.0);
        const auto movie = record->getAbsouluteMediaPath();
        pelmo::test::writeFileBytes(movie, { 'm', 'o', 'o', 'v' });
        std::filesystem::resize_file(movie, bytes);
        finish(*record);
        return record;
    }

    static void finish(VKVideo& record)
    {
        const auto picture = photo(64, 48);
        EXPECT_TRUE(record.saveMediumImage(picture));
        EXPECT_TRUE(record.saveThumbImage(picture));
        record.saveMedia();
    }

    // Presents `screen` inside a navigation controller of its own over the camera, or over a
    // browser screen that the camera presented.
    std::shared_ptr<platform::NavigationController> present(
        const std::shared_ptr<platform::ViewController>& screen, bool overBrowser)
    {
        if (overBrowser) {
            browser = platform::NavigationController::create(std::make_shared<platform::ViewController>());
            camera->presentModalViewController(browser, false);
        }
        auto navigation = platform::NavigationController::create(screen);
        (overBrowser ? std::static_pointer_cast<platform::ViewController>(browser) : camera)
            ->presentModalViewController(navigation, false);
        settle();
        return navigation;
    }

    static void settle() { platform::RunLoop::main().runFor(1.0); }

    template <typename ViewType>
    static std::shared_ptr<platform::View> find(const std::shared_ptr<ViewType>& view, const std::string& label)
    {
        if (view->accessibilityLabel() == label)
            return view;
        for (const auto& child : view->subviews())
            if (auto found = find(child, label))
                return found;
        return nullptr;
    }

    std::shared_ptr<platform::Button> button(const std::string& label) const
    {
        return std::dynamic_pointer_cast<platform::Button>(find(window, label));
    }

    // A tap on the button with that label, wherever it is on screen.
    void tap(const std::string& label)
    {
        auto control = button(label);
        ASSERT_TRUE(control) << label;
        control->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    }

    static std::shared_ptr<platform::AlertView> lastAlert()
    {
        const auto alerts = platform::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    platform::VirtualClock clock;
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<platform::ViewController> camera = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> browser;
};
