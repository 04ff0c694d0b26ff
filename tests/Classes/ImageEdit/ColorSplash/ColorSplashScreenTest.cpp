/*
 * Drives the colour splash screen end to end. Each test opens a photo in
 * ColorSplashTestViewController, feeds simulated touches through the window, presses buttons by
 * their accessibility label, and reads back the frame the GL layer presented last. open must run
 * first in every test, because it creates the photo, pushes the tool and waits for the first
 * frame. at, stroke and pinchOut all take canvas points, which are converted through the touch
 * view into window points. The tests cover painting and undoing, the grey brush, tinting, zooming
 * with a second finger, cancelled touches, and what Done writes to the photo's files, including a
 * failed write.
 */
#include "Classes/ImageEdit/ColorSplash/CSOpenGLView.h"
#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Classes/ImageEdit/ColorSplash/CSTouchView.h"
#include "Classes/ImageEdit/ColorSplash/ColorSplashHelper.h"
#include "Classes/ImageEdit/ColorSplash/ColorSplashTestViewController.h"
#include "Classes/ImageEdit/ToolFixture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/UI/Button.h"
#include "Support/ExternalTools.h"
#include "Support/LineSliderLook.h"

#include <functional>

namespace {

using platform::Point;

// The picture lies in the middle band of the 320 x 436 canvas: a 320 x 240 picture at y 98.
constexpr double kStrokeY = 218;

// Loose thresholds, so a red that the presented frame does not carry as exactly 255, 0, 0 still
// counts.
bool isRed(const RGB& p)
{
    return p[0] > 200 && p[1] < 70 && p[2] < 70;
}

// The grey of pure red, give or take the screen's 5-6-5 targets.
bool isGrey(const RGB& p)
{
    // Accepts channels within 12 of each other with green between 60 and 95, which covers the grey
    // that pure red turns into after the screen's quantisation.
    return std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12 && p[1] > 60 && p[1] < 95;
}

class ColorSplashScreenTest : public ToolFixture {
protected:
    std::string notificationName() const override { return "ColorSplashScreenTestNothing"; }

    void open(const platform::Image& full, const platform::Image& screen)
    {
        // The photo's files go into this test's own home.
        VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
        makePhoto(full, screen);
        tool = ColorSplashTestViewController::initWithPhoto(photo);
        tool->setMImageManager(manager);
        push(tool);
        // Every check reads the presented frame, so no test can go on until the first one exists.
        ASSERT_TRUE(runUntil([&] { return shown().has_value(); }));
    }

    // Empty until the GL layer has presented a frame; at dereferences it, so at relies on open
    // having succeeded.
    std::optional<platform::Image> shown() const { return tool->mGLView()->glLayer()->presentedFrame(); }

    // Truncates canvas coordinates to whole pixels of the presented frame.
    RGB at(double x, double y) const { return pixelOf(*shown(), static_cast<int>(x), static_cast<int>(y)); }

    // Touches are sent to the window, so canvas points are mapped from the touch view's
    // coordinates into the window's.
    Point inWindow(Point canvas) const { return tool->mTouchView()->convertPointToView(canvas, window.get()); }

    void press(const std::string& label)
    {
        // Depth-first search over the view tree for the first control carrying this accessibility
        // label. Sending TouchUpInside runs its action as a tap would. The search stops at the
        // first match, so when two controls share a label only the first one found is pressed.
        std::function<bool(const platform::View&)> find = [&](const platform::View& view) {
            for (const auto& child : view.subviews()) {
                if (auto* control = dynamic_cast<platform::Control*>(child.get());
                    control && child->accessibilityLabel() == label) {
                    control->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
                    return true;
                }
                if (find(*child))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(find(*tool->view())) << label;
    }

    // One finger from `from` to `to` in 10-point moves.
    void stroke(Point from, Point to)
    {
        window->touchDown(inWindow(from));
        // One move per 10 points along the longer axis. For example, (80, 218) to (240, 218) gives
        // 160 / 10 = 16 moves. A span under 10 points gives no moves, only the down and the up.
        const int steps = static_cast<int>(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 10);
        for (int i = 1; i <= steps; ++i)
            window->touchMove(inWindow({ from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps }));
        window->touchUp(inWindow(to));
        // A person's strokes come in turns of the run loop, each its own undo step.
        platform::RunLoop::main().runFor(0.01);
    }

    void pinchOut(Point centre, int moves)
    {
        // Two fingers start 40 points apart around the centre and each moves 10 points further out
        // per move, so after 8 moves they are 40 + 2 x 80 = 200 points apart; the touch up repeats
        // the last positions.
        window->touchDown(0, inWindow({ centre.x - 20, centre.y }));
        window->touchDown(1, inWindow({ centre.x + 20, centre.y }));
        for (int i = 1; i <= moves; ++i)
            window->touchMove({ { 0, inWindow({ centre.x - 20 - 10.0 * i, centre.y }) },
                { 1, inWindow({ centre.x + 20 + 10.0 * i, centre.y }) } });
        window->touchUp({ { 0, inWindow({ centre.x - 20 - 10.0 * moves, centre.y }) },
            { 1, inWindow({ centre.x + 20 + 10.0 * moves, centre.y }) } });
    }

    void undo()
    {
        press("Undo");
        // Before reading the screen again, the test waits until the application accepts
        // interaction events once more.
        ASSERT_TRUE(runUntil([&] { return !platform::Application::shared().isIgnoringInteractionEvents(); }));
    }

    // The full image is 640 x 480 and the screen image 320 x 240, both pure red.
    void openRed() { open(filledImage(640, 480, { 255, 0, 0 }), filledImage(320, 240, { 255, 0, 0 })); }

    std::shared_ptr<ColorSplashTestViewController> tool;
};

TEST_F(ColorSplashScreenTest, PaintingBringsColourBackAndUndoTakesItAway)
{
    openRed();
    // Before any painting, the picture shows as grey.
    EXPECT_TRUE(isGrey(at(160, kStrokeY)));
    EXPECT_FALSE(tool->mUndoButton()->isEnabled());
    stroke({ 80, kStrokeY }, { 240, kStrokeY });
    ASSERT_EQ(tool->helper().getPathList().size(), 1u);
    EXPECT_TRUE(isRed(at(160, kStrokeY)));
    EXPECT_TRUE(isGrey(at(160, kStrokeY + 90)));
    // y 20 lies above the picture band, which starts at y 98.
    EXPECT_EQ(at(160, 20), (RGB { 0, 0, 0 })) << "the margin above the picture stays black";
    EXPECT_TRUE(tool->mUndoButton()->isEnabled());

    // The grey brush takes the colour away again, and undoing it brings the colour back.
    press("Grey");
    stroke({ 100, kStrokeY }, { 220, kStrokeY });
    ASSERT_EQ(tool->helper().getPathList().size(), 2u);
    EXPECT_EQ(tool->helper().getPathList()[1]->pathType(), CSPath::kGreyBrush);
    EXPECT_TRUE(isGrey(at(160, kStrokeY)));
    // The first undo removes the grey stroke and shows the colour stroke beneath it again; the
    // second removes the colour stroke as well.
    undo();
    EXPECT_TRUE(isRed(at(160, kStrokeY)));
    undo();
    EXPECT_TRUE(isGrey(at(160, kStrokeY)));
    EXPECT_TRUE(tool->helper().getPathList().empty());
    EXPECT_FALSE(tool->mUndoButton()->isEnabled());
}

TEST_F(ColorSplashScreenTest, ATintShowsTheGreyTintedWherePaintedAndOriginalColoursComeBack)
{
    openRed();
    stroke({ 80, kStrokeY }, { 240, kStrokeY });
    press("Brush");
    // Pressing Brush shows the settings view, which must contain a slider labelled Thickness.
    EXPECT_FALSE(tool->mSettingsView()->isHidden());
    std::shared_ptr<platform::Slider> thickness;
    for (const auto& view : tool->mSettingsView()->subviews()) {
        if (view->accessibilityLabel() == "Thickness")
            thickness = std::dynamic_pointer_cast<platform::Slider>(view);
    }
    ASSERT_TRUE(thickness);
    EXPECT_TRUE(pelmo::test::showsLineTrack(*thickness)) << "the brush's thumb sits on a track";
    press("Green");
    // Picking Green leaves mBrushColor at originalColours; only pressing Tint applies the choice
    // and makes it 2.
    EXPECT_EQ(tool->mBrushColor(), SplashRenderer::originalColours) << "choosing a tint alone changes nothing";
    press("Tint");
    EXPECT_EQ(tool->mBrushColor(), 2);
    // Under the stroke, tinted pixels are mostly green, while off the stroke the picture stays
    // grey.
    const RGB tinted = at(160, kStrokeY);
    EXPECT_LT(tinted[0], 20);
    EXPECT_GT(tinted[1], 60);
    EXPECT_LT(tinted[2], 20);
    EXPECT_TRUE(isGrey(at(160, kStrokeY + 90)));
    press("Original colours");
    EXPECT_TRUE(isRed(at(160, kStrokeY)));
}

TEST_F(ColorSplashScreenTest, ASecondFingerCommitsTheStrokeAndZoomsAndADoubleTapResets)
{
    openRed();
    // Finger 0 paints from x 100 to 150. When finger 1 lands, that stroke is committed, and moving
    // the two fingers apart zooms in until the scale a is above 1.2.
    window->touchDown(0, inWindow({ 100, kStrokeY }));
    for (int x = 110; x <= 150; x += 10)
        window->touchMove(inWindow({ static_cast<double>(x), kStrokeY }));
    window->touchDown(1, inWindow({ 200, kStrokeY }));
    for (int i = 1; i <= 5; ++i)
        window->touchMove(
            { { 0, inWindow({ 150.0 - 10 * i, kStrokeY }) }, { 1, inWindow({ 200.0 + 10 * i, kStrokeY }) } });
    window->touchUp({ { 0, inWindow({ 100, kStrokeY }) }, { 1, inWindow({ 250, kStrokeY }) } });
    EXPECT_EQ(tool->helper().getPathList().size(), 1u);
    EXPECT_GT(tool->mAffineTransformation().a, 1.2);

    // A double tap resets the transform to identity and adds no path.
    window->tap(inWindow({ 160, 300 }));
    window->tap(inWindow({ 160, 300 }));
    EXPECT_TRUE(tool->mAffineTransformation().isIdentity());
    EXPECT_EQ(tool->helper().getPathList().size(), 1u) << "taps paint nothing";
}

// The system taking the touches away keeps the stroke painted so far, and the next touch paints a
// stroke of its own.
TEST_F(ColorSplashScreenTest, ACancelledTouchKeepsItsStrokeAndTheNextStartsAfresh)
{
    openRed();
    window->touchDown(inWindow({ 80, kStrokeY }));
    for (int x = 90; x <= 160; x += 10)
        window->touchMove(inWindow({ static_cast<double>(x), kStrokeY }));
    // A cancel ends the open stroke: it enters the list and no current path remains.
    window->touchCancel();
    ASSERT_EQ(tool->helper().getPathList().size(), 1u);
    EXPECT_FALSE(tool->helper().getCurrentCSPath());
    // Running the loop ends the turn before the next stroke starts.
    platform::RunLoop::main().runFor(0.01);
    stroke({ 80, kStrokeY + 60 }, { 160, kStrokeY + 60 });
    EXPECT_EQ(tool->helper().getPathList().size(), 2u);
}

TEST_F(ColorSplashScreenTest, StrokesAfterAZoomLandUnderTheFinger)
{
    openRed();
    // In Move mode the pinch only zooms; 8 moves spread the fingers from 40 to 200 points and the
    // scale passes 1.3.
    press("Move");
    pinchOut({ 160, kStrokeY }, 8);
    ASSERT_GT(tool->mAffineTransformation().a, 1.3);
    press("Paint");
    stroke({ 40, 150 }, { 140, 150 });
    EXPECT_TRUE(isRed(at(90, 150)));
    EXPECT_TRUE(isGrey(at(90, 250)));
    // On the picture the stroke lies nearer the centre than on the screen.
    const auto& points = tool->helper().getPathList().front()->path();
    // Screen points are mapped back through the zoom into picture coordinates; with the zoom
    // centred on x 160, a finger at x 40 lands at a larger picture x.
    EXPECT_GT(points.front().point().x, 40);
}

TEST_F(ColorSplashScreenTest, DoneWithoutStrokesStoresNothing)
{
    openRed();
    // A single tap adds no path.
    window->tap(inWindow({ 160, kStrokeY }));
    EXPECT_TRUE(tool->helper().getPathList().empty());
    press("Done");
    EXPECT_TRUE(runUntil([&] { return !toolIsShown(tool); }));
    // Storing would write the file and let the picture held in memory go.
    EXPECT_TRUE(photo->mOriginialImage());
}

TEST_F(ColorSplashScreenTest, DoneStoresTheSplashInTheThreeFilesAndTheEditorsPicture)
{
    openRed();
    // An effect is added before painting to check that Done leaves the photo's effect count as it
    // was.
    photo->addEffectWithValues(2, 1.0f);
    const int effects = photo->effectCount();
    stroke({ 80, kStrokeY }, { 240, kStrokeY });
    press("Done");
    ASSERT_TRUE(runUntil([&] { return !toolIsShown(tool); }));
    EXPECT_EQ(photo->effectCount(), effects);

    // Red under the stroke (the middle of the photo), grey a fifth from the top; 640 x 480.
    const char* const script = R"(
import sys
from PIL import Image
path = sys.argv[1]
if path.endswith(".raw"):
    im = Image.frombytes("RGB", (128, 128), open(path, "rb").read())
else:
    im = Image.open(path).convert("RGB")
w, h = im.size
def kind(p):
    if p[0] > 200 and p[1] < 70 and p[2] < 70:
        return "red"
    if abs(p[0] - p[1]) < 12 and abs(p[1] - p[2]) < 12:
        return "grey"
    return "other"
print(w, h, kind(im.getpixel((w // 2, h // 2))), kind(im.getpixel((w // 2, h // 5))))
)";
    // The script prints the size and the kind of two pixels, one at the centre and one a fifth
    // from the top, reading .raw files as 128 x 128 RGB. The full file must be 640 x 480 and the
    // thumbnail 128 x 128, while the medium file only needs the red and grey pattern at whatever
    // size it has.
    EXPECT_EQ(pelmo::test::runPython(script, { photo->getAbsouluteMediaPath().string() }), "640 480 red grey\n");
    const auto medium = pelmo::test::runPython(script, { photo->getMediumImagePath().string() });
    ASSERT_TRUE(medium);
    EXPECT_NE(medium->find("red grey"), std::string::npos) << *medium;
    EXPECT_EQ(pelmo::test::runPython(script, { photo->getAbsouluteThumbnailPath().string() }), "128 128 red grey\n");
    // The image manager's picture holds the splash result, so its centre is red.
    const auto& picture = manager->getOriginalImage();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(isRed(pixelOf(*picture, picture->pixelWidth() / 2, picture->pixelHeight() / 2)));
}

TEST_F(ColorSplashScreenTest, AFailedWriteChangesNoFileKeepsTheStrokesAndSaysSo)
{
    openRed();
    photo->createDirectoryForMedia();
    // A folder where the full-size file goes: its write fails after the medium and thumbnail.
    std::filesystem::create_directories(photo->getAbsouluteMediaPath() / "in-the-way");
    stroke({ 80, kStrokeY }, { 240, kStrokeY });
    press("Done");
    // Done shows the save-failed alert and keeps the tool open with its one stroke. The medium and
    // thumbnail files do not exist afterwards, and interaction is handed back.
    ASSERT_TRUE(runUntil([&] { return !platform::AlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessage(), platform::localizedString("SPLASH_SAVE_FAILED_ALERT_BODY"));
    EXPECT_TRUE(toolIsShown(tool));
    EXPECT_FALSE(std::filesystem::exists(photo->getMediumImagePath()));
    EXPECT_FALSE(std::filesystem::exists(photo->getAbsouluteThumbnailPath()));
    EXPECT_EQ(tool->helper().getPathList().size(), 1u);
    EXPECT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
}

}
