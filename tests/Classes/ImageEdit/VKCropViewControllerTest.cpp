/*
 * Tests the crop tool end to end through a window. open builds a photo from the full picture and
 * an image manager from the screen picture, then pushes the tool without a navigation bar.
 * Gestures go in as window touches converted from crop-view points. A double tap starts a crop
 * that runs later while interaction events are ignored, so doubleTapAndWait waits until they are
 * accepted again; confirm waits the same way after pressing OK in the crop button's alert. Results
 * are read from the senders of the crop-applied notification and from the sizes and pixels of the
 * shown picture, the held full-size crop and the photo's saved original. One test checks a saved
 * crop against the external convert program.
 */
#include "Classes/ImageEdit/VKCropViewController.h"
#include "Classes/ImageEdit/CropView.h"
#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKAnnotation.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/ImageEdit/VKOverlay.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/Window.h"
#include "Support/ExternalTools.h"
#include "Support/LineSliderLook.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"
#include "ToolFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// A picture whose every pixel differs from its neighbours, so that a crop one pixel off shows.
platform::Image pattern(int width, int height)
{
    // Each channel stays within 40 to 239 and changes with x and y at different rates, so no pixel
    // is pure black. For example, (1, 0) is (47, 45, 41).
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(40 + (x * 7 + y * 3) % 200);
            p[1] = static_cast<std::uint8_t>(40 + (x * 5 + y * 11) % 200);
            p[2] = static_cast<std::uint8_t>(40 + (x + y) % 200);
            p[3] = 255;
        }
    return platform::Image(pixels);
}

// Reads the first three of four bytes at (x, y); the fourth is ignored.
RGB pixel(const platform::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixels().row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

Size pixelSize(const platform::Image& image)
{
    // Pixel dimensions as a Size, so they compare directly with expected sizes in EXPECT_EQ.
    return { static_cast<double>(image.pixelWidth()), static_cast<double>(image.pixelHeight()) };
}

// Compares RGB only, pixel by pixel, after a size mismatch has already returned false.
bool samePixels(const platform::Image& a, const platform::Image& b)
{
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (pixel(a, x, y) != pixel(b, x, y))
                return false;
    return true;
}

void writePNG(const platform::Image& image, const std::filesystem::path& path)
{
    // The encoded PNG bytes are written unchanged, in binary mode so no byte is translated.
    const auto png = image.pngData();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Black is what a crop leaves outside its shape, and orange fills the plain pictures.
constexpr RGB black { 0, 0, 0 };
constexpr RGB orange { 200, 120, 60 };

// The crop tool as the editor opens it: the photo's full-size picture in the record, the editor's
// image manager holding its picture for the screen at a quarter of the size (a 320 x 240 picture
// shown at (0, 85) in the 320 x 410 crop view), its GL context current, and the tool pushed
// without the navigation bar in a window of the screen's size.
class VKCropViewControllerTest : public HomeTest {
protected:
    void SetUp() override
    {
        // `shared` and `window` are built in member initializers, so they exist here. The edit
        // view shares the GL view's group and must activate before the tool draws.
        ASSERT_TRUE(shared);
        editView = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, shared->shareGroup());
        ASSERT_TRUE(editView && editView->activate());
        window->makeKeyAndVisible();
        platform::AlertView::resetRecord();
        // Each crop-applied notification records its sender, whoever posts it, so a test can check
        // that the tool itself posted and how many times.
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            VKCropViewController::kCropAppliedNotification, nullptr,
            [this](const platform::Notification& note) { notifications.push_back(note.object); });
    }

    void TearDown() override
    {
        // The tool is released before the navigation stack that holds it, and both GL views before
        // the current context is cleared.
        tool.reset();
        navigation.reset();
        editView.reset();
        shared.reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
    }

    void open(const platform::Image& full, const platform::Image& screen)
    {
        // In the tests below the screen picture has a quarter of the full picture's pixels, for
        // example 320 x 240 against 640 x 480.
        photo = VKPhoto::initWithUIImage(full);
        manager = VKImageManager::initWithImage(screen);
        tool = VKCropViewController::initWithNibNameBundleAndPhoto(
            "CropViewController", platform::Bundle::main(), photo);
        // The manager is set before the push, while the tool is not yet on the stack.
        tool->setMImageManager(manager);
        navigation->setNavigationBarHidden(true, false);
        navigation->pushViewController(tool, false);
    }

    // Both pictures are one colour, so every pixel of any crop that lies on the picture is orange.
    void openPlain() { open(filledImage(640, 480, orange), filledImage(320, 240, orange)); }

    // Converts a crop-view point to window coordinates, because touches enter through the window.
    Point inWindow(Point inCropView) const { return tool->mCropView()->convertPointToView(inCropView, nullptr); }

    void tap(const std::shared_ptr<platform::View>& view)
    {
        window->tap(view->convertPointToView({ view->bounds().midX(), view->bounds().midY() }, nullptr));
    }

    // One finger through the window, in the crop view's points.
    void drag(Point from, Point to)
    {
        window->touchDown(inWindow(from));
        for (int step = 1; step <= 4; ++step)
            window->touchMove(inWindow({ from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4 }));
        window->touchUp(inWindow(to));
    }

    // A double tap through the window, then the crop that starts a moment later.
    void doubleTapAndWait(Point at = { 160, 205 })
    {
        window->tap(inWindow(at));
        window->tap(inWindow(at));
        // Ignored interaction right after the taps shows the crop was scheduled. The wait below
        // ends once events are accepted again.
        ASSERT_TRUE(platform::Application::shared().isIgnoringInteractionEvents());
        ASSERT_TRUE(
            pelmo::test::runMainUntil([] { return !platform::Application::shared().isIgnoringInteractionEvents(); }));
    }

    void turnSelection(float degrees)
    {
        tap(tool->mRotateButton());
        ASSERT_FALSE(tool->mRotateSlider()->isHidden());
        // The value is set and ValueChanged sent by hand, delivering what a finger's move on the
        // slider would.
        tool->mRotateSlider()->setValue(degrees);
        tool->mRotateSlider()->sendActionsForControlEvents(platform::ControlEvents::ValueChanged);
    }

    void chooseEllipse()
    {
        tap(tool->mShapeSelectorButton());
        tap(tool->mCircleShapeButton());
    }

    // The crop button, "OK" in its alert, and the save that starts a moment later.
    void confirm()
    {
        tap(tool->mCropButton());
        // Exactly one alert must show, with the crop alert's body. Pressing OK starts the save,
        // and the wait ends when interaction is allowed again.
        auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->message(), platform::localizedString("CROP_ALERT_BODY"));
        ASSERT_TRUE(alerts[0]->pressButtonWithTitle("OK"));
        ASSERT_TRUE(
            pelmo::test::runMainUntil([] { return !platform::Application::shared().isIgnoringInteractionEvents(); }));
    }

    // Takes the overlay's first selected annotation; front() needs at least one to be selected.
    std::shared_ptr<VKAnnotation> selection() const { return tool->mOverlay()->selectedAnnotations().front(); }
    // Dereferences the crop view's image, which must be set.
    const platform::Image& picture() const { return *tool->mCropView()->mImage(); }
    bool isOpen() const { return navigation->topViewController() == tool; }

    std::shared_ptr<EAGLView> shared = EAGLView::create({ 0, 0, 320, 480 });
    std::shared_ptr<EAGLEditView> editView;
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<platform::ViewController> editor = std::make_shared<platform::ViewController>();
    // Built in an initializer so the editor is the root controller and the navigation's view is in
    // the window before SetUp. This works because window and editor are declared above and so are
    // initialised first.
    std::shared_ptr<platform::NavigationController> navigation = [this] {
        auto controller = platform::NavigationController::create(editor);
        window->addSubview(controller->view());
        return controller;
    }();
    std::shared_ptr<VKPhoto> photo;
    std::shared_ptr<VKImageManager> manager;
    std::shared_ptr<VKCropViewController> tool;
    // Senders of the crop-applied notification, in the order posted.
    std::vector<const void*> notifications;
    platform::NotificationToken observer;
};

// Checks that a selection is back at its starting shape: size and centre within 1e-3, and no turn.
void expectSelectionReset(const VKAnnotation& annotation, Size size, Point centre)
{
    EXPECT_NEAR(annotation.size().width, size.width, 1e-3);
    EXPECT_NEAR(annotation.size().height, size.height, 1e-3);
    EXPECT_NEAR(annotation.location().x, centre.x, 1e-3);
    EXPECT_NEAR(annotation.location().y, centre.y, 1e-3);
    EXPECT_EQ(annotation.angle(), 0.0f);
}

TEST_F(VKCropViewControllerTest, OpensOnARectangleAndADoubleTapOffThePictureOnlyEnablesCrop)
{
    openPlain();
    // Crop stays disabled until a double tap has been made.
    EXPECT_FALSE(tool->mCropButton()->isEnabled());
    EXPECT_TRUE(tool->mShapeSelectorView()->isHidden());
    EXPECT_TRUE(tool->mRotateSlider()->isHidden());
    EXPECT_TRUE(tool->mSquareShapeButton()->isSelected());
    // The start is 180 x 120 centred on (160, 205), the centre of the 320 x 240 picture shown from
    // y = 85 (85 + 120 = 205).
    expectSelectionReset(*selection(), { 180, 120 }, { 160, 205 });

    // Pressing the disabled button does nothing.
    tap(tool->mCropButton());
    EXPECT_TRUE(isOpen());

    // The picture starts at y = 85: a selection dragged above it crops nothing.
    drag({ 160, 205 }, { 160, 20 });
    // A maxY under 85 means the whole selection lies above the picture.
    EXPECT_LT(selection()->frame().maxY(), 85);
    // The double tap is at (300, 380), below the picture, which ends at y = 325. It enables Crop
    // without applying a crop.
    doubleTapAndWait({ 300, 380 });
    EXPECT_TRUE(tool->mCropButton()->isEnabled());
    EXPECT_FALSE(tool->mIsCropAppleid());
    // Neither picture changes: the shown one stays 320 x 240 and the held full-size one 640 x 480.
    EXPECT_EQ(pixelSize(picture()), (Size { 320, 240 }));
    EXPECT_EQ(pixelSize(*tool->mCroppedImage()), (Size { 640, 480 }));

    // With no crop applied, the enabled crop button closes the tool straight away, with no alert
    // and no notification.
    tap(tool->mCropButton());
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
    EXPECT_TRUE(notifications.empty());
}

TEST_F(VKCropViewControllerTest, CropsToTheShapesBoxWithinThePictureBlackOutsideTheShape)
{
    struct Case {
        const char* name;
        bool ellipse;
        float degrees;
        Size move; // of the selection, before the crop
        Size cropped; // the picture's pixels; the full size is twice that
        std::vector<Point> blackCorners; // in the cropped picture
    };
    // The 45-degree box is (180 + 120) / sqrt 2 = 212.1 a side, rounded down. Moved 120 points
    // left, the rectangle (-50, 145, 180, 120) keeps its 130 points on the picture.
    const Case cases[] = {
        { "ellipse", true, 0, {}, { 180, 120 }, { { 0, 0 }, { 179, 0 }, { 0, 119 }, { 179, 119 } } },
        { "turned rectangle", false, 45, {}, { 212, 212 }, { { 2, 2 }, { 209, 2 }, { 2, 209 }, { 209, 209 } } },
        { "partly outside", false, 0, { -120, 0 }, { 130, 120 }, {} },
    };
    // Each case opens a fresh tool and pops it at the end, so one case's crop does not carry into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPlain();
        if (c.ellipse)
            chooseEllipse();
        if (c.degrees != 0)
            turnSelection(c.degrees);
        // An empty Size means no move. Otherwise the selection is dragged from its centre by the
        // given amount.
        if (c.move != Size {})
            drag({ 160, 205 }, { 160 + c.move.width, 205 + c.move.height });
        doubleTapAndWait();

        EXPECT_TRUE(tool->mIsCropAppleid());
        EXPECT_EQ(pixelSize(picture()), c.cropped);
        // The held full-size crop is twice the shown picture each way, because the full picture is
        // twice the screen one.
        EXPECT_EQ(pixelSize(*tool->mCroppedImage()), (Size { c.cropped.width * 2, c.cropped.height * 2 }));
        const int w = picture().pixelWidth();
        const int h = picture().pixelHeight();
        // The centre of the crop lies inside every shape, so it keeps the picture's colour.
        EXPECT_EQ(pixel(picture(), w / 2, h / 2), orange);
        // (w, h) in the full crop is the same centre point, at twice its shown coordinates.
        EXPECT_EQ(pixel(*tool->mCroppedImage(), w, h), orange);
        // The box's corners fall outside an ellipse or a turned rectangle, so they are black. The
        // turned case samples two pixels in from each edge, and every corner is checked again at
        // doubled coordinates in the full crop.
        for (const Point corner : c.blackCorners) {
            EXPECT_EQ(pixel(picture(), static_cast<int>(corner.x), static_cast<int>(corner.y)), black);
            EXPECT_EQ(
                pixel(*tool->mCroppedImage(), static_cast<int>(corner.x) * 2, static_cast<int>(corner.y) * 2), black);
        }
        // An unturned rectangle partly off the picture has no black, because its box is clipped to
        // the picture.
        if (c.blackCorners.empty()) {
            EXPECT_EQ(pixel(picture(), 0, 0), orange);
            EXPECT_EQ(pixel(picture(), w - 1, h - 1), orange);
        }
        // The selection now covers the new picture, unturned, with the slider back at 0.
        expectSelectionReset(
            *selection(), { std::max(c.cropped.width, 60.0), std::max(c.cropped.height, 60.0) }, { 160, 205 });
        // The expected reset size above is raised to at least 60 per side. A crop under 60 points
        // would therefore still expect a 60-point selection.
        EXPECT_EQ(tool->mRotateSlider()->value(), 0.0f);
        EXPECT_TRUE(tool->mCropButton()->isEnabled());
        // Popped without animation, so the next case's push starts from the editor alone.
        navigation->popViewController(false);
    }
}

TEST_F(VKCropViewControllerTest, TheSavedFullSizeCropIsTheScaledRectangleOfThePhoto)
{
    // The pictures for the convert comparison are written under the test's home folder.
    const auto folder = home_.root();
    // The photo is 1280 x 960 and the screen picture 320 x 240, a factor of four each way.
    const platform::Image full = pattern(1280, 960);
    writePNG(full, folder / "full.png");
    open(full, pattern(320, 240));

    // The selection (100, 165, 180, 120) is (100, 80, 180, 120) of the picture, and four times
    // that of the photo.
    drag({ 160, 205 }, { 190, 225 });
    doubleTapAndWait();
    // The drag put the centre at (190, 225), so the 180 x 120 selection starts at (100, 165),
    // which is (100, 80) on the picture shown from y = 85. Times four that is 720 x 480 at (400,
    // 320), the region convert cuts below.
    ASSERT_EQ(pixelSize(picture()), (Size { 180, 120 }));
    const platform::Image firstPicture = picture();
    const platform::Image firstFull = *tool->mCroppedImage();

    // The selection covers the whole new picture: cropping again changes nothing. (Elsewhere, or
    // the two taps would count as the third and fourth of the first double tap.)
    doubleTapAndWait({ 100, 150 });
    EXPECT_TRUE(samePixels(picture(), firstPicture));
    EXPECT_TRUE(samePixels(*tool->mCroppedImage(), firstFull));

    confirm();
    EXPECT_FALSE(isOpen());
    // Exactly one notification, and its sender is the tool itself.
    EXPECT_EQ(notifications, (std::vector<const void*> { tool.get() }));
    ASSERT_TRUE(photo->mOriginialImage());
    const platform::Image saved = *photo->mOriginialImage();
    // The save leaves no effects on the photo, and the manager now holds the 180 x 120 screen
    // picture.
    EXPECT_EQ(photo->effectCount(), 0);
    EXPECT_EQ(manager->getImageWidth(), 180);
    EXPECT_EQ(manager->getImageHeight(), 120);

    const auto reference = folder / "reference.png";
    // The reference is made by running convert: -crop 720x480+400+320 cuts the scaled selection
    // and +repage drops the leftover page offset. The saved original must match it pixel for
    // pixel.
    ASSERT_TRUE(pelmo::test::runProgram(
        { "convert", (folder / "full.png").string(), "-crop", "720x480+400+320", "+repage", reference.string() }));
    const auto expected = platform::Image::fromFile(reference);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(samePixels(saved, *expected));
}

TEST_F(VKCropViewControllerTest, AppliedEffectsAreInThePixelsAndTheEffectSetEndsEmpty)
{
    open(filledImage(640, 480, orange), filledImage(320, 240, orange));
    photo->addEffectWithValues(2, 1.0f); // negative
    // Effect 2 was added after the first tool opened, so that tool is popped and a fresh one is
    // pushed to show it.
    navigation->popViewController(false);
    tool = VKCropViewController::initWithNibNameBundleAndPhoto("CropViewController", platform::Bundle::main(), photo);
    tool->setMImageManager(manager);
    navigation->pushViewController(tool, false);
    // Each channel is inverted, so orange (200, 120, 60) becomes (55, 135, 195).
    const RGB negative { 255 - orange[0], 255 - orange[1], 255 - orange[2] };
    EXPECT_EQ(pixel(picture(), 160, 120), negative);

    doubleTapAndWait();
    // (90, 60) is the centre of the 180 x 120 crop.
    EXPECT_EQ(pixel(picture(), 90, 60), negative);
    // The held full-size crop is still without them until the save.
    EXPECT_EQ(pixel(*tool->mCroppedImage(), 180, 120), orange);

    confirm();
    EXPECT_FALSE(isOpen());
    ASSERT_TRUE(photo->mOriginialImage());
    // The saved original is 360 x 240, twice the 180 x 120 screen crop, and carries the inversion
    // in its pixels.
    EXPECT_EQ(pixelSize(*photo->mOriginialImage()), (Size { 360, 240 }));
    EXPECT_EQ(pixel(*photo->mOriginialImage(), 180, 120), negative);
    EXPECT_EQ(photo->effectCount(), 0);
    // The effect's flag is off in the manager as well as the photo, while the manager's original
    // already shows the inverted colour.
    EXPECT_FALSE(manager->effectSet().bEffectsList[2]);
    EXPECT_EQ(pixel(*manager->getOriginalImage(), 90, 60), negative);
    EXPECT_EQ(notifications.size(), 1u);
}

TEST_F(VKCropViewControllerTest, ShapeChoiceAndRotationPanelsFollowTheirButtons)
{
    openPlain();
    drag({ 160, 205 }, { 120, 190 });
    turnSelection(30);
    // The 30 degrees sent through the slider reached the selection.
    EXPECT_NE(selection()->angle(), 0.0f);
    EXPECT_TRUE(pelmo::test::showsLineTrack(*tool->mRotateSlider()));

    // Opening the shape panel hides the slider; choosing the ellipse starts again unturned and
    // closes the panel, which brings the slider back because the rotate button is selected.
    tap(tool->mShapeSelectorButton());
    EXPECT_FALSE(tool->mShapeSelectorView()->isHidden());
    EXPECT_TRUE(tool->mRotateSlider()->isHidden());
    tap(tool->mCircleShapeButton());
    EXPECT_TRUE(tool->mShapeSelectorView()->isHidden());
    EXPECT_FALSE(tool->mRotateSlider()->isHidden());
    EXPECT_TRUE(tool->mCircleShapeButton()->isSelected());
    EXPECT_FALSE(tool->mSquareShapeButton()->isSelected());
    EXPECT_EQ(tool->mRotateSlider()->value(), 0.0f);
    expectSelectionReset(*selection(), { 180, 120 }, { 160, 205 });

    // The rotate button opens its slider and closes an open shape panel; with the rotate button
    // off, closing the panel leaves the slider hidden.
    tap(tool->mRotateButton());
    // Rotate was still selected from turnSelection, so this tap deselects it and hides the slider.
    EXPECT_FALSE(tool->mRotateButton()->isSelected());
    EXPECT_TRUE(tool->mRotateSlider()->isHidden());
    // With the shape panel open, tapping rotate closes the panel and shows the slider again.
    tap(tool->mShapeSelectorButton());
    tap(tool->mRotateButton());
    EXPECT_TRUE(tool->mShapeSelectorView()->isHidden());
    EXPECT_FALSE(tool->mRotateSlider()->isHidden());
    // Rotate is turned off and the panel opened and closed again, after which the slider stays
    // hidden.
    tap(tool->mRotateButton());
    tap(tool->mShapeSelectorButton());
    tap(tool->mShapeSelectorButton());
    EXPECT_TRUE(tool->mRotateSlider()->isHidden());

    // Choosing the shape already chosen changes nothing.
    tap(tool->mShapeSelectorButton());
    // The selection is moved first, so a reset would show as its centre going back to x = 160.
    drag({ 160, 205 }, { 150, 195 });
    // The ellipse is already chosen, so this tap leaves the panel open and the moved selection in
    // place.
    tap(tool->mCircleShapeButton());
    EXPECT_FALSE(tool->mShapeSelectorView()->isHidden());
    EXPECT_NEAR(selection()->location().x, 150, 1e-3);
}

TEST_F(VKCropViewControllerTest, CancelKeepsThePhotoAndPostsNothing)
{
    openPlain();
    doubleTapAndWait();
    ASSERT_TRUE(tool->mIsCropAppleid());
    // Cancel after an applied crop discards it. The tool closes, the applied flag goes back,
    // nothing is posted and the photo's original keeps 640 x 480.
    tap(tool->mCancelButton());
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(tool->mIsCropAppleid());
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(pixelSize(*photo->mOriginialImage()), (Size { 640, 480 }));
}

// Without bitmaps neither a crop nor the save can be made: everything stays as it was, an alert
// says so, and the tool stays open with its controls back.
TEST_F(VKCropViewControllerTest, ACropOrSaveWithoutBitmapsChangesNothingAndSaysSo)
{
    // Turns the failure switch off however the test ends, including when an assert returns early.
    struct Reset {
        ~Reset() { platform::BitmapContext::setCreationFailsForTesting(false); }
    } reset;
    open(filledImage(640, 480, orange), filledImage(320, 240, orange));
    // The effect lets the test see that a failed save keeps it on the photo.
    photo->addEffectWithValues(2, 1.0f);

    platform::BitmapContext::setCreationFailsForTesting(true);
    // With bitmap creation failing, the crop is not applied and both pictures keep their sizes.
    doubleTapAndWait();
    EXPECT_FALSE(tool->mIsCropAppleid());
    EXPECT_EQ(pixelSize(picture()), (Size { 320, 240 }));
    EXPECT_EQ(pixelSize(*tool->mCroppedImage()), (Size { 640, 480 }));
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), platform::localizedString("CROP_FAILED_ALERT_BODY"));
    // The failure alert is dismissed before the next double tap.
    alerts[0]->pressButtonWithTitle("OK");

    platform::BitmapContext::setCreationFailsForTesting(false);
    // Tapped at a different point from the earlier double tap.
    doubleTapAndWait({ 100, 150 });
    ASSERT_TRUE(tool->mIsCropAppleid());
    platform::BitmapContext::setCreationFailsForTesting(true);
    // The alert record is cleared because confirm asserts that exactly one alert is visible.
    platform::AlertView::resetRecord();
    confirm();
    // A failed save leaves the tool open and posts nothing. The photo's size and effect and the
    // manager's width are all unchanged.
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(pixelSize(*photo->mOriginialImage()), (Size { 640, 480 }));
    EXPECT_EQ(photo->effectCount(), 1);
    EXPECT_EQ(manager->getImageWidth(), 320);
    alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), platform::localizedString("CROP_FAILED_ALERT_BODY"));
    // Both buttons are enabled again after the failed save.
    EXPECT_TRUE(tool->mCropButton()->isEnabled());
    EXPECT_TRUE(tool->mCancelButton()->isEnabled());
}

TEST_F(VKCropViewControllerTest, TheHelpShowsOnTheFirstOpeningOnlyAndFadesAway)
{
    platform::VirtualClock clock;
    openPlain();
    // The help is the subview tagged 100. Its rectangle in window coordinates bounds the compared
    // area.
    auto help = tool->view()->viewWithTag(100);
    ASSERT_TRUE(help);
    const Rect area = help->convertRectToView(help->bounds(), nullptr);
    auto screen = [] { return *platform::Compositor::renderKeyWindow(); };
    // How far the help's area of one screen is from another's, summed over the channels.
    auto distance = [&](const platform::Image& a, const platform::Image& b) {
        long total = 0;
        for (int y = int(area.minY()); y < int(area.maxY()); ++y)
            for (int x = int(area.minX()); x < int(area.maxX()); ++x)
                for (int channel = 0; channel < 3; ++channel)
                    total += std::abs(int(pixel(a, x, y)[channel]) - int(pixel(b, x, y)[channel]));
        return total;
    };
    const auto shown = screen();
    // The screen is sampled 1.5 in and again after 1.6 more, 3.1 in all, by which time the help
    // has been removed from its superview.
    platform::RunLoop::main().runFor(1.5);
    const auto halfway = screen();
    platform::RunLoop::main().runFor(1.6);
    EXPECT_FALSE(help->superview());
    const auto gone = screen();
    // When PELMO_SCREENSHOTS names a folder, the halfway frame is written there for inspection.
    if (const char* folder = std::getenv("PELMO_SCREENSHOTS"))
        writePNG(halfway, std::filesystem::path(folder) / "crop-help-halfway.png");

    const long full = distance(shown, gone);
    // The full difference must exceed one per pixel of the area, showing the help really covered
    // it.
    EXPECT_GT(full, long(area.width() * area.height())) << "the help is on the screen at first";
    // The halfway screen's distance from the cleared screen over the full distance should be 0.5
    // within 0.05.
    EXPECT_NEAR(double(distance(halfway, gone)) / full, 0.5, 0.05) << "a linear fade is half gone half way";
    navigation->popViewController(false);

    // A second opening shows no help view.
    openPlain();
    EXPECT_FALSE(tool->view()->viewWithTag(100));
}

}
