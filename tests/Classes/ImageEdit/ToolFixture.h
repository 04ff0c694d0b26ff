/*
 * Shared setup for tests of photo-editing tools, plus helpers that build RGBX test pictures and
 * read one pixel back as RGB. SetUp resets the application and alert records. It then builds the
 * edit view on the share group of the `shared` GL view, puts a navigation controller's view into a
 * key window, and counts postings of the subclass's notificationName() in `posted`. A test then
 * calls makePhoto for the photo and manager, push to show its tool, and runUntil to let delayed
 * steps and screen slides finish. TearDown releases these in the reverse order and restores the
 * bitmap-failure switch, the current GL context and the main run loop.
 */
#pragma once

#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

using RGB = std::array<int, 3>;

// Reads the first three bytes of the pixel at (x, y), taking four bytes per pixel as in the RGBX
// buffers built below. The fourth byte is ignored, and x and y must lie inside the image.
inline RGB pixelOf(const platform::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixels().row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

// A picture whose every pixel differs from its neighbours, so that a misplaced pixel shows.
inline platform::Image patternImage(int width, int height, int seed = 0)
{
    // Red rises with x and green with y from 0 to 255 across the picture. For example, with width
    // 320 the pixel at x = 160 gets red 160 * 255 / 319 = 127. Because width - 1 and height - 1
    // are divisors, both sizes must be at least 2.
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            // Blue adds a diagonal ramp shifted by seed, so pictures with different seeds differ
            // even where red and green match. For example, (1, 1) with seed 0 gets 7 + 13 = 20.
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13 + seed) % 256);
            p[3] = 255;
        }
    return platform::Image(pixels);
}

// A picture of one colour. Each component is cast to a byte, so values outside 0 to 255 wrap.
inline platform::Image filledImage(int width, int height, RGB colour)
{
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(colour[0]);
            p[1] = static_cast<std::uint8_t>(colour[1]);
            p[2] = static_cast<std::uint8_t>(colour[2]);
            p[3] = 255;
        }
    return platform::Image(pixels);
}

// A photo being edited, as the editor hands it to a tool: the editor's GL view current, the
// photo's full picture in memory, the manager made from a screen-sized picture, and the tool
// pushed on a navigation stack in a window. Delayed steps run on the real run loop.
class ToolFixture : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::reset();
        platform::AlertView::resetRecord();
        // `shared` is built in its member initializer before SetUp runs. A failed creation stops
        // the test here, before the edit view asks for its share group.
        ASSERT_TRUE(shared);
        // The edit view is 320 x 427, shorter than the 320 x 480 window that holds the tool.
        editView = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, shared->shareGroup());
        ASSERT_TRUE(editView);
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        navigation = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        window->addSubview(navigation->view());
        // Every posting of the subclass's notification, from any sender, adds one to posted. The
        // token keeps the observer registered until TearDown removes it.
        token = platform::NotificationCenter::defaultCenter().addObserver(
            notificationName(), nullptr, [this](const platform::Notification&) { ++posted; });
    }

    void TearDown() override
    {
        // Turned off first, so a test that made bitmap creation fail cannot carry that into the
        // next test.
        platform::BitmapContext::setCreationFailsForTesting(false);
        // Removed before anything else is released, so no later posting reaches the lambda that
        // captures this fixture.
        token.remove();
        navigation->view()->removeFromSuperview();
        navigation.reset();
        window.reset();
        editView.reset();
        shared.reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
        platform::Application::reset();
        // The main run loop is reset last, after every object that could have scheduled work on it
        // is gone.
        platform::RunLoop::resetMain();
    }

    // SetUp calls this to pick the notification it counts, so a subclass must not make it depend
    // on state set later in SetUp.
    virtual std::string notificationName() const = 0;

    // The full picture goes to the photo record and the screen picture to the image manager. The
    // two may differ in size, as they do when a tool receives them from the editor.
    void makePhoto(const platform::Image& full, const platform::Image& screen)
    {
        photo = VKPhoto::initWithUIImage(full);
        manager = VKImageManager::initWithImage(screen);
    }

    // Pushed without animation, so the tool is the top controller as soon as this returns.
    void push(const std::shared_ptr<platform::ViewController>& tool) { navigation->pushViewController(tool, false); }

    bool toolIsShown(const std::shared_ptr<platform::ViewController>& tool) const
    {
        return navigation->topViewController() == tool;
    }

    // Presses the button of the alert on top; false when no alert shows.
    static bool pressAlertButton(const std::string& title)
    {
        auto alerts = platform::AlertView::visibleAlerts();
        return !alerts.empty() && alerts.back()->pressButtonWithTitle(title);
    }

    static std::string alertMessage()
    {
        auto alerts = platform::AlertView::visibleAlerts();
        // Reads only the top alert's message. With no alert it returns an empty string.
        return alerts.empty() ? std::string() : alerts.back()->message();
    }

    // The screen change that what was waited for started has ended too.
    static bool runUntil(const std::function<bool()>& predicate)
    {
        // The predicate is waited for with a limit of 20.0 given to runMainUntil. The screen
        // slides are then run to their end even if the wait failed, and the result reflects only
        // the predicate.
        const bool holds = pelmo::test::runMainUntil(predicate, 20.0);
        platform::ScreenSlides::shared().runUntilEnded();
        return holds;
    }

    TestHome home;
    // Created as a member initializer so it exists before SetUp, which asserts it and shares its
    // group with the edit view.
    std::shared_ptr<EAGLView> shared = EAGLView::create({ 0, 0, 320, 480 });
    std::shared_ptr<EAGLEditView> editView;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<VKPhoto> photo;
    std::shared_ptr<VKImageManager> manager;
    platform::NotificationToken token;
    // Postings of notificationName() seen since SetUp.
    int posted = 0;
};
