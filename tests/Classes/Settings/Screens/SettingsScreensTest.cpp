#include "Classes/ImageEdit/VKTagsController.h"
#include "Classes/Settings/Screens/VKCopyrightSettingsController.h"
#include "Classes/Settings/Screens/VKDateSettingsController.h"
#include "Classes/Settings/Screens/VKGeneralSettingsController.h"
#include "Classes/Settings/Screens/VKPhotoSettingsController.h"
#include "Classes/Settings/Screens/VKSettingsRows.h"
#include "Classes/Settings/Screens/VKSingleChoiceSettingsController.h"
#include "Classes/Settings/Screens/VKVideoSettingsController.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ColorBox.h"
#include "Platform/UI/Switch.h"

#include "SettingsFixture.h"

#include <functional>

using namespace VKSettingsKeys;
using platform::Value;
using Rows = std::vector<std::string>;

namespace {

// Root rows, section 0 rows 0 to 2, used as first steps of a path given to open.
constexpr std::pair<int, int> General { 0, 0 };
constexpr std::pair<int, int> Photos { 0, 1 };
constexpr std::pair<int, int> Videos { 0, 2 };

class SettingsScreensTest : public SettingsFixture {
protected:
    std::string label(const std::shared_ptr<platform::Label>& value) const { return value->text(); }
};

TEST_F(SettingsScreensTest, EverySwitchAndChoiceWritesItsKeyAtOnce)
{
    using Act = std::function<void()>;
    // Acts are built now but run after navigation; flip takes a getter so the switch is looked up
    // on the screen that is on top when the act runs.
    const auto row = [this](int section, int index) -> Act { return [=, this] { tapRow(section, index); }; };
    const auto flip = [this](auto switchOf) -> Act { return [=, this] { tapView(*switchOf()); }; };
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> path;
        Act act;
        std::string_view key;
        Value written;
    };
    const Case cases[] = {
        { "autosave", { Photos }, flip([this] { return topAs<VKPhotoSettingsController>()->mSaveSwitch(); }),
            ToggleAutoSave, Value(false) },
        { "timer 10 s", { Photos, { 1, 0 } }, row(0, 8), TimerLimit, Value::fromShort(10) },
        { "burst of 15", { Photos, { 1, 1 } }, row(0, 12), BurstModeLimit, Value::fromShort(15) },
        { "low resolution", { Photos, { 2, 0 } }, row(0, 0), ResolutionIndex, Value::fromShort(0) },
        { "date on", { Photos, { 2, 2 } },
            flip([this] { return topAs<VKDateSettingsController>()->mDateOnOffSwitch(); }), ToggleDate, Value(true) },
        { "date format", { Photos, { 2, 2 } }, row(1, 0), DateFormatIndex, Value::fromShort(0) },
        { "date colour", { Photos, { 2, 2 } },
            [this] { tapView(*VKSettingsRows::boxWithTag(*topAs<VKDateSettingsController>()->mDateColorView(), 2)); },
            DateColorTag, Value::fromShort(2) },
        { "copyright colour", { Photos, { 2, 1 } },
            [this] {
                tapView(*VKSettingsRows::boxWithTag(*topAs<VKCopyrightSettingsController>()->mCopyrightView(), 0));
            },
            CopyrightColorTag, Value::fromInt(0) },
        { "high quality", { Videos }, row(1, 1), QualityKey, Value::fromShort(1) },
        { "no sound", { Videos },
            flip([this] { return topAs<VKVideoSettingsController>()->mAudioCaptureOnOffSwitch(); }),
            ToggleAudioCaptureKey, Value(false) },
        { "time lapse 0.5 s", { Videos, { 3, 0 } }, row(0, 0), TimeLapseDurationKey, Value(0.5f) },
        { "platform camera", { Videos }, row(0, 1), ShowDefaultCamera, Value::fromShort(1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the root, so each path is taken from scratch and no earlier case
        // leaves a screen pushed.
        stack->popToRootViewController(false);
        open(c.path);
        c.act();
        EXPECT_EQ(settings().objectForKey(c.key), c.written);
    }
    // Colours are stored as their three components.
    const auto date = settings().dictionaryForKey(DateColor).value();
    EXPECT_EQ(date.get(DateBlue), Value(1.0f));
    EXPECT_EQ(date.get(DateRed), Value(0.0f));
    const auto copyright = settings().dictionaryForKey(CopyrightColor).value();
    EXPECT_EQ(copyright.get(CopyrightRed), Value(1.0f));
}

TEST_F(SettingsScreensTest, ScreensShowTheStoredValuesEachTimeTheyAppear)
{
    settings().setObjectForKey(Value::fromShort(7), TimerLimit);
    settings().setObjectForKey(Value::fromShort(12), BurstModeLimit);
    settings().setObjectForKey(Value::fromShort(0), ResolutionIndex);
    settings().setBoolForKey(true, ToggleDate);
    settings().setBoolForKey(false, ToggleAutoSave);
    open({ Photos });
    auto photos = topAs<VKPhotoSettingsController>();
    EXPECT_FALSE(photos->mSaveSwitch()->isOn());
    EXPECT_EQ(label(photos->mTimerLabel()), "7 Seconds");
    EXPECT_EQ(label(photos->mBurstModeLabel()), "12");
    EXPECT_EQ(label(photos->mResolutionLabel()), "Low");
    EXPECT_EQ(label(photos->mDateOnOffLabel()), "On");
    EXPECT_EQ(table().footerTitleOfSection(0), "for single photo");

    // A change on a pushed list shows when the screen comes back; an unknown index reads as the
    // default, as the camera reads it.
    tapRow(1, 0);
    EXPECT_EQ(rowsOfSection(0).front(), "2 Seconds");
    EXPECT_EQ(rowsOfSection(0)[5], "7 Seconds+");
    tapRow(0, 0);
    EXPECT_EQ(rowsOfSection(0).front(), "2 Seconds+") << "the list stays open and moves its tick";
    back();
    EXPECT_EQ(label(photos->mTimerLabel()), "2 Seconds");
    settings().setObjectForKey(Value::fromShort(9), ResolutionIndex);
    // Pushing and popping the burst list makes the photo screen appear again, so it rereads the
    // unknown resolution index 9 and shows the default.
    open({ { 1, 1 } });
    back();
    EXPECT_EQ(label(photos->mResolutionLabel()), "Original");

    back();
    settings().setFloatForKey(1.5f, TimeLapseDurationKey);
    settings().setObjectForKey(Value::fromShort(1), QualityKey);
    open({ Videos });
    EXPECT_EQ(label(topAs<VKVideoSettingsController>()->mTimeLapseIntervalLabel()), "1.5");
    // Section 0 is the camera choice with its first row ticked; section 1 is quality, with the
    // stored 1 ticked as High.
    EXPECT_EQ(rowsOfSection(0), (Rows { "Quorvel+", "Default" }));
    EXPECT_EQ(rowsOfSection(1), (Rows { "Low", "High+" }));
    tapRow(3, 0);
    EXPECT_EQ(rowsOfSection(0), (Rows { "0.5 Seconds", "1.0 Second", "1.5 Seconds+", "2.0 Seconds" }));
    // Choosing 1.0 stores it, and going back shows it on the video screen without the unit the
    // list rows carry.
    tapRow(0, 1);
    back();
    EXPECT_EQ(label(topAs<VKVideoSettingsController>()->mTimeLapseIntervalLabel()), "1.0") << "no unit";
}

// A settings file from an older version, or edited by hand, may hold what no list offers: each
// screen shows and ticks the value the camera and the recorder will use.
TEST_F(SettingsScreensTest, AStoredValueOutsideItsListShowsAsTheValueUsed)
{
    settings().setObjectForKey(Value::fromShort(99), TimerLimit);
    settings().setObjectForKey(Value(1e12f), TimeLapseDurationKey);
    open({ Photos });
    // A timer of 99 is beyond the list and reads as 3 seconds, the row then ticked; a time lapse
    // of 1e12 reads as 1.0 in the same way.
    EXPECT_EQ(label(topAs<VKPhotoSettingsController>()->mTimerLabel()), "3 Seconds");
    tapRow(1, 0);
    EXPECT_EQ(rowsOfSection(0)[1], "3 Seconds+");
    stack->popToRootViewController(false);
    open({ Videos });
    EXPECT_EQ(label(topAs<VKVideoSettingsController>()->mTimeLapseIntervalLabel()), "1.0");
    tapRow(3, 0);
    EXPECT_EQ(rowsOfSection(0)[1], "1.0 Second+");
}

TEST_F(SettingsScreensTest, ListsOfferTheirRangesAndResolutionSizesFollowTheDevice)
{
    struct Case {
        bool video;
        double scale;
        Rows rows;
        std::string header;
    };
    // Low is a quarter and Medium half of Original on each side, e.g. 1600 / 4 = 400 and 1200 / 4
    // = 300; the 2592 x 1936 sizes come with video capture at screen scale 2, together with the
    // Rear Camera header.
    const Case cases[] = {
        { false, 1.0, { "Low 400 x 300", "Medium 800 x 600", "Original 1600 x 1200+" }, "" },
        { true, 1.0, { "Low 512 x 384", "Medium 1024 x 768", "Original 2048 x 1536+" }, "" },
        { true, 2.0, { "Low 648 x 484", "Medium 1296 x 968", "Original 2592 x 1936+" }, "Rear Camera" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows.front());
        platform::Device::current().setVideoCaptureAvailable(c.video);
        platform::Device::current().setScreenScale(c.scale);
        stack->popToRootViewController(false);
        open({ Photos, { 2, 0 } });
        EXPECT_EQ(rowsOfSection(0), c.rows);
        EXPECT_EQ(table().headerTitleOfSection(0), c.header);
    }
    // Scale goes back to 1.0 while video capture stays on from the last case; back leaves the
    // resolution list for the photo screen, where the burst list opens.
    platform::Device::current().setScreenScale(1.0);
    back();
    open({ { 1, 1 } });
    auto burst = rowsOfSection(0);
    // The burst list runs from 3 to 15, 13 rows, with 5 ticked at row 2.
    ASSERT_EQ(burst.size(), 13u);
    EXPECT_EQ(burst.front(), "3");
    EXPECT_EQ(burst.back(), "15");
    EXPECT_EQ(burst[2], "5+");
}

TEST_F(SettingsScreensTest, ThePlatformCameraHidesTheOtherVideoSectionsAndAnOldDeviceHasNoCameraChoice)
{
    open({ Videos });
    EXPECT_EQ(table().numberOfSections(), 4);
    EXPECT_EQ(table().headerTitleOfSection(1), "Quality");
    EXPECT_EQ(table().footerTitleOfSection(1), "At high quality, recording time is limited.");
    // Choosing the Default row hides every section but the camera choice; choosing the first row
    // later brings all four back and stores 0.
    tapRow(0, 1);
    EXPECT_EQ(table().numberOfSections(), 1);
    EXPECT_EQ(rowsOfSection(0), (Rows { "Quorvel", "Default+" }));
    tapRow(0, 1); // the ticked row changes nothing
    EXPECT_EQ(settings().objectForKey(ShowDefaultCamera), Value::fromShort(1));
    EXPECT_EQ(table().numberOfSections(), 1);
    tapRow(0, 0);
    EXPECT_EQ(table().numberOfSections(), 4);
    EXPECT_EQ(settings().objectForKey(ShowDefaultCamera), Value::fromShort(0));

    // Without video capture the camera choice section is gone, leaving three sections with Quality
    // first.
    platform::Device::current().setVideoCaptureAvailable(false);
    table().reloadData();
    EXPECT_EQ(table().numberOfSections(), 3);
    EXPECT_EQ(table().headerTitleOfSection(0), "Quality");
    EXPECT_EQ(rowsOfSection(0), (Rows { "Low+", "High" }));
}

TEST_F(SettingsScreensTest, TheCopyrightTextIsNeverStoredEmptyNorItsColourWhileEmpty)
{
    open({ Photos, { 2, 1 } });
    auto screen = topAs<VKCopyrightSettingsController>();
    auto& field = *screen->mCopyrightTextfield();
    EXPECT_EQ(field.text(), VKDefaultSettings::defaultCopyrightText());
    EXPECT_TRUE(VKSettingsRows::boxWithTag(*screen->mCopyrightView(), 4)->isSelected()) << "the stored box";

    tapView(field);
    field.setText("");
    // With the field emptied, a box tap stores neither its tag nor its colour: tag 4 and a green
    // of 0 stay as they were.
    tapView(*VKSettingsRows::boxWithTag(*screen->mCopyrightView(), 1));
    EXPECT_EQ(settings().objectForKey(CopyrightColorTag), Value::fromShort(4)) << "a colour chosen while empty";
    EXPECT_EQ(settings().dictionaryForKey(CopyrightColor)->get(CopyrightGreen), Value(0.0f));
    // Returning with an empty field restores the default text and stores it.
    EXPECT_TRUE(screen->textFieldShouldReturn(field));
    EXPECT_EQ(field.text(), VKDefaultSettings::defaultCopyrightText());
    EXPECT_EQ(settings().stringForKey(CopyrightText), VKDefaultSettings::defaultCopyrightText());

    tapView(field);
    field.setText("(c) Ann");
    // Resigning first responder is what stores the typed text.
    field.resignFirstResponder();
    EXPECT_EQ(settings().stringForKey(CopyrightText), "(c) Ann");
}

// The field used to store whatever it was given: 150 characters, or a byte that made the whole
// settings file unreadable at the next launch.
TEST_F(SettingsScreensTest, TheCopyrightFieldKeepsOnlyWhatTheSettingCommandTakes)
{
    open({ Photos, { 2, 1 } });
    auto screen = topAs<VKCopyrightSettingsController>();
    auto& field = *screen->mCopyrightTextfield();
    const std::pair<std::string, bool> typed[] = {
        { std::string(100, 'x'), true },
        { std::string(101, 'y'), false },
        { "a\x01"
          "b",
            false },
        { "a\xFF"
          "b",
            false },
        { "\xEF\xBF\xBE", false },
        { "\xC2\xA9 Ann", true },
    };
    // Each text is compared with the value stored before it. A rejected one leaves that value in
    // both the setting and the field and shows one alert, dismissed so the next round counts from
    // a settled list; e.g. 100 characters are kept and 101 are not.
    for (const auto& [text, kept] : typed) {
        // PrintToString shows the bytes escaped in the trace.
        SCOPED_TRACE(testing::PrintToString(text));
        const auto before = settings().stringForKey(CopyrightText);
        const auto alerts = platform::AlertView::shownAlerts().size();
        tapView(field);
        field.setText(text);
        field.resignFirstResponder();
        EXPECT_EQ(settings().stringForKey(CopyrightText), kept ? text : before);
        EXPECT_EQ(field.text(), *settings().stringForKey(CopyrightText)) << "the field shows what is kept";
        ASSERT_EQ(platform::AlertView::shownAlerts().size(), alerts + (kept ? 0 : 1));
        if (!kept) {
            EXPECT_EQ(platform::AlertView::shownAlerts().back()->message(),
                "It takes a text of 1 to 100 characters, none of them a control character.");
            platform::AlertView::shownAlerts().back()->pressButtonWithTitle("OK");
        }
    }
}

TEST_F(SettingsScreensTest, AStoredColourTagWithoutABoxSelectsNothingAndKeepsTheColour)
{
    // No box has tag 40, so no box is selected, and opening the screen alone does not rewrite
    // DateColor.
    settings().setObjectForKey(Value::fromShort(40), DateColorTag);
    const auto before = settings().objectForKey(DateColor);
    open({ Photos, { 2, 2 } });
    auto screen = topAs<VKDateSettingsController>();
    for (const auto& box : screen->mDateColorView()->subviews())
        EXPECT_FALSE(std::static_pointer_cast<platform::Control>(box)->isSelected());
    EXPECT_EQ(settings().objectForKey(DateColor), before);
}

TEST_F(SettingsScreensTest, DoneFromADeepScreenClosesTheWholeStack)
{
    open({ Photos, { 2, 2 } });
    ASSERT_TRUE(topAs<VKDateSettingsController>());
    // Done on the date screen, two pushes deep, dismisses the whole stack from the camera.
    pressDone();
    EXPECT_FALSE(camera->modalViewController());
}

TEST_F(SettingsScreensTest, TheTagManagerOpensOverGeneralAndStoresTheTagsOfNewCaptures)
{
    // All library tags are removed first, so the list holds just Beach and Family as rows 0 and 1
    // below.
    for (const auto& tag : store()->getAllTags().value_or(Rows {}))
        store()->removeTagOnly(tag);
    store()->addTagOnly("Beach");
    store()->addTagOnly("Family");
    open({ General, { 1, 0 } });
    auto general = topAs<VKGeneralSettingsController>();
    // The tag manager is presented modally over the stack, so it is found as the stack's modal
    // controller, not its top.
    auto manager = std::dynamic_pointer_cast<VKTagsController>(stack->modalViewController());
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->mIsEditingAllowed());

    tapView(*manager->mTagEntryText());
    manager->mTagEntryText()->insertText("Sunset");
    manager->addTag();
    EXPECT_EQ(store()->getAllTags(), (Rows { "Beach", "Family", "Sunset" })) << "new tags reach the library at once";
    // Row 0 is Beach; the accessory button on row 1 removes Family, and after done the stored
    // selection is Beach and Sunset.
    manager->tableViewDidSelectRowAtIndexPath(*manager->mTagsListView(), { 0, 0 });
    manager->tableViewAccessoryButtonTappedForRowWithIndexPath(*manager->mTagsListView(), { 0, 1 });
    manager->done();
    EXPECT_FALSE(stack->modalViewController());
    EXPECT_EQ(top(), general);
    EXPECT_EQ(store()->getAllTags(), (Rows { "Beach", "Sunset" })) << "a deleted tag leaves the library";
    EXPECT_EQ(settings().objectForKey(SelectedTags), Value(platform::Array { Value("Beach"), Value("Sunset") }));
}

}
