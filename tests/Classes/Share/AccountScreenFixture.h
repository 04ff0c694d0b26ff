#pragma once

#include "Classes/VideoRecorder/Edit/VideoScreenFixture.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextView.h"

#include <gtest/gtest.h>

// The services' account and upload screens, shown as the video screen's fixture shows screens.
class AccountScreenFixture : public VideoScreenFixture {
protected:
    // What a person meets editing a screen's description: a text view that takes several lines,
    // a Done button in the bar and the form scrolled up to `offset`; Done ends the editing, takes
    // the button away and scrolls the form back to the top.
    void expectDescriptionEditing(
        platform::ViewController& screen, platform::TextView& description, platform::ScrollView& form, double offset)
    {
        ASSERT_TRUE(description.becomeFirstResponder());
        const auto done = screen.navigationItem().rightBarButtonItem;
        ASSERT_TRUE(done);
        EXPECT_EQ(done->style(), platform::BarButtonItemStyle::Done);
        auto shown = buttonTitled(window, "Done");
        ASSERT_TRUE(shown) << "the bar shows it";
        settle();
        EXPECT_EQ(form.contentOffset().y, offset);

        description.insertText("First line");
        description.pressReturn();
        description.insertText("second");
        EXPECT_EQ(description.text(), "First line\nsecond");
        EXPECT_TRUE(description.isEditing());

        shown->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        EXPECT_FALSE(description.isEditing());
        EXPECT_FALSE(screen.navigationItem().rightBarButtonItem);
        EXPECT_FALSE(buttonTitled(window, "Done"));
        settle();
        EXPECT_EQ(form.contentOffset().y, 0);
    }

    // A button by its title (the navigation bar's buttons have no other name).
    static std::shared_ptr<platform::Button> buttonTitled(
        const std::shared_ptr<platform::View>& view, const std::string& title)
    {
        if (auto button = std::dynamic_pointer_cast<platform::Button>(view); button && button->currentTitle() == title)
            return button;
        for (const auto& child : view->subviews())
            if (auto found = buttonTitled(child, title))
                return found;
        return nullptr;
    }
};
