/*
 * Drives the rotate tool through its buttons and checks what it applies. Each test makes a photo
 * with a full-size and a screen-size picture, opens the controller on it and presses buttons by
 * Step. It then confirms with done and the OK alert and waits until the tool is gone. Results are
 * compared with ImageMagick's convert run on the same pictures, with the preview's transform and
 * frame, and with a rendering of the window; the fixture's posted count shows how many applies
 * went through. Reverting, or a forced failure to create a bitmap context, must leave the photo
 * unchanged and post nothing.
 */
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKRotateController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Support/ExternalTools.h"
#include "ToolFixture.h"

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// The order matches the button array in apply, which is indexed by the enumerator's value.
enum class Step { Right, Left, Mirror, Flip };

struct Sequence {
    std::vector<Step> steps;
    // The same steps for ImageMagick.
    std::vector<std::string> magick;
};

class RotateToolTest : public ToolFixture {
protected:
    std::string notificationName() const override
    {
        return std::string(VKRotateController::RotationAppliedNotification);
    }

    // The tool gets the fixture's photo and image manager before it is pushed, so that once shown
    // it can apply to both.
    std::shared_ptr<VKRotateController> openTool()
    {
        auto tool = VKRotateController::initWithNibNameBundleAndPhoto(
            "VKRotateController", platform::Bundle::main(), photo);
        tool->setMImageManager(manager);
        push(tool);
        return tool;
    }

    static void apply(VKRotateController& tool, Step step)
    {
        // Right is the clockwise button, Left the anticlockwise one, Mirror the horizontal flip
        // and Flip the vertical flip; each press is sent as a touch up inside.
        const std::shared_ptr<platform::Button>* buttons[] = { &tool.mClockwiseRotationButton(),
            &tool.mAntiClockwiseRotationButton(), &tool.mHorizontalFlipButton(), &tool.mVerticalFlipButton() };
        (*buttons[static_cast<int>(step)])->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    }

    void confirm(VKRotateController& tool)
    {
        // Done asks first; pressing OK starts the work, and while it runs the application ignores
        // interaction events.
        tool.done(nullptr);
        EXPECT_EQ(alertMessage(), platform::localizedString("ROTATION_ALERT_BODY"));
        EXPECT_TRUE(pressAlertButton(platform::localizedString("OK")));
        EXPECT_TRUE(platform::Application::shared().isIgnoringInteractionEvents());
    }

    // ImageMagick's answer for the picture and the operations.
    platform::Image magick(const platform::Image& image, const std::vector<std::string>& operations)
    {
        const auto in = scratch / "in.png";
        const auto out = scratch / "out.png";
        // The picture goes to ImageMagick through a PNG file in the scratch folder, and the answer
        // comes back the same way.
        const auto png = image.pngData();
        pelmo::test::writeFileBytes(in, std::vector<std::uint8_t>(png.begin(), png.end()));
        // The command line is convert, the input path, the operations and then the output path, so
        // the operations apply in their listed order.
        std::vector<std::string> arguments { "convert", in.string() };
        arguments.insert(arguments.end(), operations.begin(), operations.end());
        arguments.push_back(out.string());
        EXPECT_TRUE(pelmo::test::runProgram(arguments));
        auto result = platform::Image::fromFile(out);
        EXPECT_TRUE(result);
        // If the run or the load fails, the expectation above has already failed; the input is
        // returned so that comparisons still run.
        return result ? *result : image;
    }

    static void expectSamePicture(
        const platform::Image& actual, const platform::Image& expected, const std::string& what)
    {
        // Sizes must match exactly; colours may differ by one step per channel, and alpha is not
        // compared.
        ASSERT_EQ(actual.pixelWidth(), expected.pixelWidth()) << what;
        ASSERT_EQ(actual.pixelHeight(), expected.pixelHeight()) << what;
        int worst = 0;
        for (int y = 0; y < actual.pixelHeight(); ++y)
            for (int x = 0; x < actual.pixelWidth(); ++x) {
                const RGB a = pixelOf(actual, x, y);
                const RGB e = pixelOf(expected, x, y);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(a[c] - e[c]));
            }
        EXPECT_LE(worst, 1) << what;
    }

    pelmo::test::ScratchFolder scratch;
};

TEST_F(RotateToolTest, OneTurnOfA1600By1200PhotoIsExactly1200By1600)
{
    // A 1600 x 1200 photo with a 320 x 240 screen picture. One clockwise turn must swap both sizes
    // exactly, and the full-size image's size must equal its pixel size.
    makePhoto(patternImage(1600, 1200), patternImage(320, 240, 5));
    auto tool = openTool();
    apply(*tool, Step::Right);
    confirm(*tool);
    ASSERT_TRUE(runUntil([&] { return !toolIsShown(tool); }));
    EXPECT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    const auto full = photo->mOriginialImage();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pixelWidth(), 1200);
    EXPECT_EQ(full->pixelHeight(), 1600);
    EXPECT_EQ(full->size(), (platform::Size { 1200, 1600 }));
    EXPECT_EQ(manager->getImageWidth(), 240);
    EXPECT_EQ(manager->getImageHeight(), 320);
    EXPECT_EQ(posted, 1);
}

TEST_F(RotateToolTest, TurnsAndMirrorsMatchImageMagickOnPreviewAndFullSize)
{
    // Each sequence lists the buttons pressed and the equivalent convert operations. Left twice is
    // rotate 180, and four Rights cancel out, so convert gets no operation and must return the
    // picture unchanged.
    const Sequence sequences[] = {
        { { Step::Right }, { "-rotate", "90" } },
        { { Step::Left }, { "-rotate", "-90" } },
        { { Step::Mirror }, { "-flop" } },
        { { Step::Flip }, { "-flip" } },
        { { Step::Right, Step::Mirror }, { "-rotate", "90", "-flop" } },
        { { Step::Mirror, Step::Right }, { "-flop", "-rotate", "90" } },
        { { Step::Flip, Step::Left, Step::Mirror }, { "-flip", "-rotate", "-90", "-flop" } },
        { { Step::Right, Step::Flip, Step::Right }, { "-rotate", "90", "-flip", "-rotate", "90" } },
        { { Step::Left, Step::Left, Step::Mirror, Step::Left }, { "-rotate", "180", "-flop", "-rotate", "-90" } },
        { { Step::Right, Step::Right, Step::Right, Step::Right }, {} },
    };
    const platform::Image full = patternImage(96, 64);
    const platform::Image screen = patternImage(48, 32, 9);
    // A new photo and tool for each sequence, so steps don't carry over; the source pictures stay
    // the same.
    for (const auto& [steps, operations] : sequences) {
        // what labels failures with the step count and the first operation.
        const std::string what = "after " + std::to_string(steps.size())
            + " steps: " + (operations.empty() ? std::string("none") : operations.front() + " ...");
        makePhoto(full, screen);
        auto tool = openTool();
        for (Step step : steps)
            apply(*tool, step);
        // The preview shows the transform, filling the preview area.
        EXPECT_EQ(tool->mImageDisplayView()->transform(), tool->mAffineTransform()) << what;
        // The preview fills the 320 x 427 area whatever the turn.
        EXPECT_EQ(tool->mImageDisplayView()->frame(), (platform::Rect { 0, 0, 320, 427 })) << what;
        confirm(*tool);
        ASSERT_TRUE(runUntil([&] { return !toolIsShown(tool); })) << what;
        // The manager's image is the turned screen picture and the photo's is the turned full-size
        // one; each is compared with convert run on the matching input.
        expectSamePicture(*manager->getOriginalImage(), magick(screen, operations), "preview " + what);
        expectSamePicture(*photo->mOriginialImage(), magick(full, operations), "full size " + what);
    }
    // One notification goes out for each confirmed sequence, including the four-turn one that
    // changes nothing.
    EXPECT_EQ(posted, static_cast<int>(std::size(sequences)));
}

// Four quadrants of one colour each, so that where each one lands is plain.
platform::Image quadrants(int width, int height)
{
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    const RGB colours[] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 } };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The top half gives 0 and the bottom half 2, plus 0 or 1 for left or right: top left
            // red, top right green, bottom left blue, bottom right white. At 64 wide, x = 31 is
            // left and x = 32 is right.
            const RGB& colour = colours[(y * 2 / height) * 2 + x * 2 / width];
            std::uint8_t* p = pixels->row(y) + x * 4;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(colour[c]);
            p[3] = 255;
        }
    return platform::Image(pixels);
}

TEST_F(RotateToolTest, TheScreenShowsWhatDoneApplies)
{
    navigation->setNavigationBarHidden(true, false);
    makePhoto(quadrants(64, 48), quadrants(320, 240));
    auto tool = openTool();
    apply(*tool, Step::Right);
    apply(*tool, Step::Mirror);
    // The screen shows the turn once its tenth of a second has run.
    pelmo::test::runMainUntil([] { return false; }, 0.3);
    // The window is rendered at scale 1, so one screenshot pixel is one point.
    auto screen = platform::Compositor::renderView(*window, 1.0);
    ASSERT_TRUE(screen);
    confirm(*tool);
    ASSERT_TRUE(runUntil([&] { return !toolIsShown(tool); }));
    // Turned, the 320 x 240 picture stands 240 x 320 in the middle of the 320 x 427 preview.
    const auto& result = *manager->getOriginalImage();
    ASSERT_EQ(result.pixelWidth(), 240);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            // The 240 x 320 picture is centred in the 320 x 427 preview at (40, 53), that is (320
            // − 240) / 2 and (427 − 320) / 2 rounded down. Each quadrant is 120 x 160, so its
            // centre is (60, 80) plus 120 per column and 160 per row.
            const RGB shown = pixelOf(*screen, 40 + 60 + column * 120, 53 + 80 + row * 160);
            const RGB applied = pixelOf(result, 60 + column * 120, 80 + row * 160);
            EXPECT_EQ(shown, applied) << "quadrant " << row << "," << column;
        }
    // The top left quadrant (red) went right with the turn and came back left with the mirror.
    EXPECT_EQ(pixelOf(result, 60, 80), (RGB { 255, 0, 0 }));
    // Turning clockwise moves bottom left (blue) to top left and top left (red) to top right; the
    // mirror swaps them, leaving red at top left and blue at top right.
    EXPECT_EQ(pixelOf(result, 180, 80), (RGB { 0, 0, 255 }));
}

TEST_F(RotateToolTest, RevertRestoresTheStartAndDoneThenLeavesWithoutAsking)
{
    makePhoto(patternImage(64, 48), patternImage(32, 24));
    auto tool = openTool();
    // Revert starts disabled and is enabled once any step is applied.
    EXPECT_FALSE(tool->mRevertButton()->isEnabled());
    for (Step step : { Step::Right, Step::Mirror, Step::Left, Step::Flip, Step::Right })
        apply(*tool, step);
    EXPECT_TRUE(tool->mRevertButton()->isEnabled());
    tool->revertChanges(nullptr);
    EXPECT_TRUE(tool->mImageDisplayView()->transform().isIdentity());
    EXPECT_EQ(tool->mImageDisplayView()->frame(), (platform::Rect { 0, 0, 320, 427 }));
    EXPECT_TRUE(tool->mAffineTransform().isIdentity());
    EXPECT_FALSE(tool->mRevertButton()->isEnabled());
    EXPECT_FALSE(tool->mIsTransformationApplied());
    // After the revert nothing is applied, so done asks nothing and the tool leaves at once.
    tool->done(nullptr);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_FALSE(toolIsShown(tool));
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(photo->mOriginialImage()->pixelWidth(), 64);
}

TEST_F(RotateToolTest, WithoutAnImageContextNothingChangesAndAnAlertSaysSo)
{
    makePhoto(patternImage(64, 48), patternImage(32, 24));
    // One effect on the photo, which must still be there after the failed apply.
    photo->addEffectWithValues(2, 1.0f);
    auto tool = openTool();
    apply(*tool, Step::Right);
    confirm(*tool);
    // Set after confirming so that the failure hits the apply itself, and cleared as soon as the
    // failure alert shows.
    platform::BitmapContext::setCreationFailsForTesting(true);
    ASSERT_TRUE(runUntil([&] { return platform::AlertView::visibleAlerts().size() == 1; }));
    platform::BitmapContext::setCreationFailsForTesting(false);
    EXPECT_EQ(alertMessage(), platform::localizedString("ROTATION_FAILED_ALERT_BODY"));
    EXPECT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    // The tool stays usable: done is enabled again, the transform is reset, and neither the
    // full-size nor the screen picture has changed.
    EXPECT_TRUE(tool->mDoneButton()->isEnabled());
    EXPECT_TRUE(tool->mAffineTransform().isIdentity());
    EXPECT_EQ(photo->effectCount(), 1);
    EXPECT_EQ(photo->mOriginialImage()->pixelWidth(), 64);
    EXPECT_EQ(manager->getImageWidth(), 32);
    EXPECT_TRUE(pressAlertButton(platform::localizedString("OK")));
    // With the transform reset, done leaves without asking and posts nothing.
    tool->done(nullptr);
    EXPECT_FALSE(toolIsShown(tool));
    EXPECT_EQ(posted, 0);
}

}
