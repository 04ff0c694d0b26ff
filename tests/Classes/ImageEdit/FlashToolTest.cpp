/*
 * Tests the flash tool by building a photo from a full image and a smaller preview, opening the
 * controller on it, pressing strength buttons and reading preview pixels. Changes are then
 * confirmed through the alert, after which the tests inspect the stored full image, its effects,
 * the manager's image and the posted count. The fixture uses notificationName to learn which
 * notification the tests count. openTool reads photo, so each test calls makePhoto first. preview
 * and confirm wrap the button press and the confirmation alert that the tests repeat.
 */
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKFlashController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "ToolFixture.h"

namespace {

class FlashToolTest : public ToolFixture {
protected:
    // The tests expect posted to stay 0 when nothing is applied and to reach 1 after a confirmed
    // flash.
    std::string notificationName() const override { return std::string(VKFlashController::FlashAppliedNotification); }

    std::shared_ptr<VKFlashController> openTool()
    {
        auto tool = VKFlashController::initWithNibNameBundleAndPhoto(
            "VKFlashController", platform::Bundle::main(), photo);
        // The manager is set before push, so the tool already has it once it is on the stack.
        tool->setMImageManager(manager);
        push(tool);
        return tool;
    }

    // The strength's preview, once the busy animation has gone.
    RGB preview(VKFlashController& tool, platform::Button& strength)
    {
        // The tap starts a preview render. Done being disabled right after the tap shows the
        // controls are locked while the render runs, and runUntil waits for them to come back.
        strength.sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        EXPECT_FALSE(tool.mDoneButton()->isEnabled()) << "controls wait for the preview";
        EXPECT_TRUE(runUntil([&] { return tool.mDoneButton()->isEnabled(); }));
        EXPECT_TRUE(tool.mFlashActivityIndicator()->isHidden());
        // (3,3) lies inside every uniformly filled preview used here, so one sample stands for the
        // whole picture.
        return pixelOf(*tool.mImageDisplayView()->image(), 3, 3);
    }

    void confirm(VKFlashController& tool)
    {
        // With a strength chosen, done asks first. OK accepts, and the flash then runs on the full
        // image.
        tool.done(nullptr);
        EXPECT_EQ(alertMessage(), platform::localizedString("FLASH_ALERT_BODY"));
        EXPECT_TRUE(pressAlertButton(platform::localizedString("OK")));
    }
};

// The grey 128 becomes 183 at high, 168 at medium and 155 at low. If strengths stacked, medium
// after high would give more than 183, not 168.
TEST_F(FlashToolTest, EachStrengthStartsAgainFromTheUnflashedPicture)
{
    makePhoto(filledImage(40, 30, { 128, 128, 128 }), filledImage(20, 15, { 128, 128, 128 }));
    auto tool = openTool();
    EXPECT_FALSE(tool->mRevertButton()->isEnabled());
    EXPECT_EQ(preview(*tool, *tool->mHighFlashButton()), (RGB { 183, 183, 183 }));
    EXPECT_EQ(preview(*tool, *tool->mMediumFlashButton()), (RGB { 168, 168, 168 }));
    EXPECT_TRUE(tool->mMediumFlashButton()->isSelected());
    EXPECT_FALSE(tool->mHighFlashButton()->isSelected());
    EXPECT_EQ(preview(*tool, *tool->mLowFlashButton()), (RGB { 155, 155, 155 }));
    EXPECT_EQ(tool->mFlashState(), VKFlashController::FlashLow);
    EXPECT_TRUE(tool->mRevertButton()->isEnabled());

    // Reverting restores the grey 128 and clears the applied state, so Revert and the strength
    // selection go off again.
    tool->revertChanges(nullptr);
    EXPECT_EQ(pixelOf(*tool->mImageDisplayView()->image(), 3, 3), (RGB { 128, 128, 128 }));
    EXPECT_FALSE(tool->mIsFlashAppleid());
    EXPECT_FALSE(tool->mRevertButton()->isEnabled());
    EXPECT_FALSE(tool->mLowFlashButton()->isSelected());
    // Nothing chosen: Done goes back without asking, and nothing is posted.
    tool->done(nullptr);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(toolIsShown(tool));
    EXPECT_EQ(posted, 0);
    // The full image is still 128, so nothing was written to the photo.
    EXPECT_EQ(pixelOf(*photo->mOriginialImage(), 0, 0), (RGB { 128, 128, 128 }));
}

TEST_F(FlashToolTest, DoneFlashesTheFullSizePhotoWithItsEffectsAndClearsThem)
{
    // Negative turns 155 into 100, which medium lifts to 140: the effect is in the pixels first.
    makePhoto(filledImage(300, 200, { 155, 155, 155 }), filledImage(30, 20, { 155, 155, 155 }));
    photo->addEffectWithValues(2, 1.0f);
    auto tool = openTool();
    // Before any flash, the preview already shows the effect (100).
    EXPECT_EQ(pixelOf(*tool->mImageDisplayView()->image(), 0, 0), (RGB { 100, 100, 100 }));
    EXPECT_EQ(preview(*tool, *tool->mMediumFlashButton()), (RGB { 140, 140, 140 }));

    // Cancel leaves everything as it is.
    tool->done(nullptr);
    EXPECT_TRUE(pressAlertButton(platform::localizedString("Cancel")));
    EXPECT_TRUE(toolIsShown(tool));
    EXPECT_EQ(photo->effectCount(), 1);

    confirm(*tool);
    // The flash finishes after the alert closes, so the test waits for the tool to leave before
    // reading the photo.
    ASSERT_TRUE(runUntil([&] { return !toolIsShown(tool); }));
    const auto full = photo->mOriginialImage();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pixelWidth(), 300);
    EXPECT_EQ(full->pixelHeight(), 200);
    // The centre of the 300 x 200 image matches the preview's 140, so effect and flash were both
    // applied at full size.
    EXPECT_EQ(pixelOf(*full, 150, 100), (RGB { 140, 140, 140 }));
    // The effect is now in the pixels, so the photo's effect list is emptied.
    EXPECT_EQ(photo->effectCount(), 0);
    EXPECT_EQ(posted, 1);
    // The editor now shows the previewed picture, without effects.
    ASSERT_TRUE(manager->getOriginalImage());
    EXPECT_EQ(manager->getImageWidth(), 30);
    EXPECT_EQ(pixelOf(*manager->getOriginalImage(), 5, 5), (RGB { 140, 140, 140 }));
}

TEST_F(FlashToolTest, AnUprightFullImageIsFlashedFromATurnedOne)
{
    // Stored 4 x 2, shown 2 x 4 (turned right): the flashed picture is upright at 2 x 4.
    auto stored = patternImage(4, 2).withOrientation(platform::ImageOrientation::Right);
    makePhoto(stored, filledImage(20, 15, { 128, 128, 128 }));
    auto tool = openTool();
    preview(*tool, *tool->mLowFlashButton());
    confirm(*tool);
    ASSERT_TRUE(runUntil([&] { return !toolIsShown(tool); }));
    const auto full = photo->mOriginialImage();
    ASSERT_TRUE(full);
    // Orientation Up with 2 x 4 pixels means the turn went into the pixels rather than staying a
    // flag.
    EXPECT_EQ(full->orientation(), platform::ImageOrientation::Up);
    EXPECT_EQ(full->pixelWidth(), 2);
    EXPECT_EQ(full->pixelHeight(), 4);
}

TEST_F(FlashToolTest, WithoutABitmapNothingChangesAndAnAlertSaysSo)
{
    makePhoto(filledImage(40, 30, { 128, 128, 128 }), filledImage(20, 15, { 128, 128, 128 }));
    photo->addEffectWithValues(2, 1.0f);
    auto tool = openTool();
    preview(*tool, *tool->mHighFlashButton());
    confirm(*tool);
    // Bitmap creation is made to fail only after OK is pressed, so the failure reaches the flash
    // work it started. It is switched back once the failure alert shows.
    platform::BitmapContext::setCreationFailsForTesting(true);
    ASSERT_TRUE(runUntil([&] { return platform::AlertView::visibleAlerts().size() == 1; }));
    platform::BitmapContext::setCreationFailsForTesting(false);
    EXPECT_EQ(alertMessage(), platform::localizedString("FLASH_FAILED_ALERT_BODY"));
    // After the failure the tool stays open, Done is usable, the effect is kept and both images
    // remain 128.
    EXPECT_TRUE(toolIsShown(tool));
    EXPECT_TRUE(tool->mDoneButton()->isEnabled());
    EXPECT_FALSE(tool->mIsFlashAppleid());
    EXPECT_EQ(photo->effectCount(), 1);
    EXPECT_EQ(pixelOf(*photo->mOriginialImage(), 0, 0), (RGB { 128, 128, 128 }));
    EXPECT_EQ(pixelOf(*manager->getOriginalImage(), 0, 0), (RGB { 128, 128, 128 }));

    EXPECT_TRUE(pressAlertButton(platform::localizedString("OK")));
    // Done now closes without a second alert and posts nothing, since no flash counts as applied.
    tool->done(nullptr);
    EXPECT_FALSE(toolIsShown(tool));
    EXPECT_EQ(posted, 0);
}

}
