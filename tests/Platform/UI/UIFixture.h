/*
 * Gives each UI test a fresh start. The constructor resets the application and the alert and
 * action-sheet records, then makes a 320x480 window key and visible. The destructor resets them
 * again, and resets the main run loop last.
 */
#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

// A fresh application with a key window of the screen's size, on virtual time.
class UIFixture : public testing::Test {
protected:
    UIFixture()
    {
        platform::Application::reset();
        platform::AlertView::resetRecord();
        platform::ActionSheet::resetRecord();
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
    }

    ~UIFixture() override
    {
        platform::AlertView::resetRecord();
        platform::ActionSheet::resetRecord();
        platform::Application::reset();
        platform::RunLoop::resetMain();
    }

    static void runFor(double seconds) { platform::RunLoop::current().runFor(seconds); }

    // Declared before window, so it is built before the window and destroyed after it.
    platform::VirtualClock clock;
    std::shared_ptr<platform::Window> window;
};
