/*
 * Sets up a 320 x 480 key window holding a plain view controller named camera, and presents the
 * settings stack modally over it for each test. Helpers reach the current screen through the
 * stack's top, wait for screen slides to end, then tap the window at the centre of a row or view,
 * so taps go through the window's hit testing as a person's would. rowsOfSection reads back what
 * each row displays. The destructor releases the stack, camera and window, then resets the
 * recorded alerts and the main run loop so the next test starts empty.
 */
#pragma once

#include "Classes/Model/MediaFixture.h"
#include "Classes/Settings/Screens/VKSettingsController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/Window.h"

#include <string>
#include <vector>

// The settings stack presented over a stand-in camera screen in the key window, driven by taps
// on its rows as a person would.
class SettingsFixture : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        window = platform::Window::create({ 0, 0, 320, 480 });
        window->makeKeyAndVisible();
        camera = std::make_shared<platform::ViewController>();
        window->addSubview(camera->view());
        stack = VKSettingsController::settingsStack();
        camera->presentModalViewController(stack, false);
    }

    ~SettingsFixture() override
    {
        stack.reset();
        camera.reset();
        window.reset();
        platform::AlertView::resetRecord();
        platform::RunLoop::resetMain();
    }

    static platform::UserDefaults& settings() { return platform::UserDefaults::standard(); }

    std::shared_ptr<platform::ViewController> top() const { return stack->topViewController(); }
    template <typename Screen> std::shared_ptr<Screen> topAs() const
    {
        // Null when the top screen is of another type.
        return std::dynamic_pointer_cast<Screen>(stack->topViewController());
    }

    platform::TableView& table() const
    {
        auto screen = std::dynamic_pointer_cast<VKSettingsTableController>(top());
        EXPECT_TRUE(screen) << "the top screen is a settings table";
        auto& list = *screen->tableView();
        // Laying out first makes row rects and cells match the current data before they are read.
        list.layoutIfNeeded();
        return list;
    }

    // A person lets the screen come to rest before touching it.
    void tapRow(int section, int row) const
    {
        platform::ScreenSlides::shared().runUntilEnded();
        auto& list = table();
        // The row is scrolled on screen first, without animation, so its centre converts to a
        // visible point; nullptr converts to window coordinates.
        list.scrollToRowAtIndexPath({ section, row }, platform::TableViewScrollPosition::None, false);
        const auto rect = list.rectForRowAtIndexPath({ section, row });
        window->tap(list.convertPointToView({ rect.midX(), rect.midY() }, nullptr));
    }

    void tapView(const platform::View& view) const
    {
        platform::ScreenSlides::shared().runUntilEnded();
        window->layoutIfNeeded();
        const auto bounds = view.bounds();
        window->tap(view.convertPointToView({ bounds.midX(), bounds.midY() }, nullptr));
    }

    // The path General, Photos or Videos of the root leads to, then the rows given.
    void open(const std::vector<std::pair<int, int>>& rows) const
    {
        // Each tap acts on the screen the previous tap pushed, e.g. { Photos, { 2, 2 } } taps root
        // row 1, then row 2 of section 2 on the screen that opens.
        for (auto [section, row] : rows)
            tapRow(section, row);
        platform::ScreenSlides::shared().runUntilEnded();
    }

    // The rows of a section as shown: label, detail and a "+" for a tick.
    std::vector<std::string> rowsOfSection(int section) const
    {
        auto& list = table();
        std::vector<std::string> shown;
        for (int row = 0; row < list.numberOfRowsInSection(section); ++row) {
            list.scrollToRowAtIndexPath({ section, row }, platform::TableViewScrollPosition::None, false);
            auto cell = list.cellForRowAtIndexPath({ section, row });
            // A row whose cell cannot be had ends the read, returning the rows gathered so far.
            if (!cell)
                return shown;
            std::string text = cell->textLabel()->text();
            // A label tagged 1 in the cell replaces the text label's text.
            if (auto label = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(1)))
                text = label->text();
            if (auto detail = cell->detailTextLabel(); detail && !detail->text().empty())
                text += " " + detail->text();
            if (cell->accessoryType() == platform::TableViewCellAccessoryType::Checkmark)
                text += "+";
            shown.push_back(text);
        }
        return shown;
    }

    void pressDone() const { top()->navigationItem().rightBarButtonItem->press(); }
    void pressCancel() const { top()->navigationItem().leftBarButtonItem->press(); }
    void back() const { stack->popViewController(false); }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> camera;
    std::shared_ptr<platform::NavigationController> stack;
};
