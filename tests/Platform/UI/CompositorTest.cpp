/*
 * Renders the fixture's window and its views into images through the compositor, then checks
 * chosen pixels. The tests cover backgrounds, alpha, corners, borders, transforms, clipping,
 * pictures, labels, draw callbacks, a GL layer, animations and transitions. Each test builds views
 * on the window, renders with render or renderView, and reads RGB values with pixelAt. Animated
 * tests advance time with runFor between renders, so each render shows the view as it looks at
 * that moment. keep writes some results as PNG files for a person to look at.
 */
#include "Platform/UI/Compositor.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include "UIFixture.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

using namespace platform;

namespace {

using Pixel = std::array<int, 3>;

constexpr Color red { 1, 0, 0, 1 };
constexpr Color blue { 0, 0, 1, 1 };

// Reads four bytes per pixel and returns only the first three, dropping alpha. x and y count image
// pixels, not points, so at scale 2 they are twice the view coordinates.
Pixel pixelAt(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixels().row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

// Fills every pixel of a new premultiplied buffer with the one RGBA value given, row by row.
Image solidImage(int width, int height, std::array<std::uint8_t, 4> rgba)
{
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBAPremultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy(rgba.begin(), rgba.end(), pixels->row(y) + x * 4);
    return Image(std::move(pixels));
}

// Screenshots land where a person can look at them after the run.
void keep(const Image& image, const std::string& name)
{
    // Names are fixed, so each run overwrites the files the run before wrote.
    const auto folder = std::filesystem::temp_directory_path() / "pelmo-compositor";
    std::filesystem::create_directories(folder);
    const auto png = image.pngData();
    std::ofstream(folder / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

class CompositorTest : public UIFixture {
protected:
    // A nullopt colour gives the view no background, so whatever lies below shows through. With no
    // parent the view goes straight onto the window.
    std::shared_ptr<View> addView(const Rect& frame, std::optional<Color> color, std::shared_ptr<View> parent = nullptr)
    {
        auto view = View::create(frame);
        view->setBackgroundColor(color);
        (parent ? parent : std::static_pointer_cast<View>(window))->addSubview(view);
        return view;
    }

    // A missing image is recorded as a test failure before it is dereferenced.
    Image render()
    {
        auto image = Compositor::renderKeyWindow();
        EXPECT_TRUE(image);
        return *image;
    }
};

TEST_F(CompositorTest, DrawsBackgroundsInTreeOrderWithAlphaCornersBordersAndTransforms)
{
    window->setBackgroundColor(Color { 1, 1, 1, 1 });
    // The window is 320 by 480 points, as the size checks below show, so these two views split it
    // into a red top half and a blue bottom half.
    addView({ 0, 0, 320, 240 }, red);
    addView({ 0, 240, 320, 240 }, blue);
    addView({ 20, 20, 40, 40 }, Color { 0, 1, 0, 1 })->setHidden(true);
    // Half white over red: red stays 255, and green and blue become 0.5 × 255 = 127.5, which
    // rounds to the 128 expected below.
    addView({ 100, 100, 40, 40 }, Color { 1, 1, 1, 1 })->setAlpha(0.5);
    auto rounded = addView({ 200, 20, 100, 60 }, Color { 0, 1, 0, 1 });
    // Point 201,21 is one point in from the frame's corner and falls outside the 20-point arc, so
    // the red below shows. Point 250,21 lies in the 4-point border along the top edge.
    rounded->layer().setCornerRadius(20);
    rounded->layer().setBorderWidth(4);
    rounded->layer().setBorderColor(Color { 0, 0, 0, 1 });
    auto spun = addView({ 150, 300, 100, 20 }, Color { 1, 1, 0, 1 });
    // The turn is about the centre, 200,310, so the view now covers x 190 to 210 and y 260 to 360.
    // That puts 200,270 in yellow and 170,310 on the blue below.
    spun->setTransform(AffineTransform::rotation(3.14159265358979 / 2)); // now 20 wide, 100 high
    // The child covers window x 40 to 140 and y 320 to 420, but it is cut to this parent's 20..60
    // by 300..340. So 55,335 is cyan and 80,350 is the blue background.
    auto clipped = addView({ 20, 300, 40, 40 }, std::nullopt);
    clipped->setClipsToBounds(true);
    addView({ 20, 20, 100, 100 }, Color { 0, 1, 1, 1 }, clipped);

    const Image image = render();
    keep(image, "tree");
    EXPECT_EQ(image.pixelWidth(), 320);
    EXPECT_EQ(image.pixelHeight(), 480);
    struct Case {
        const char* what;
        int x, y;
        Pixel expected;
    };
    const Case cases[] = {
        { "top half", 10, 10, { 255, 0, 0 } },
        { "bottom half", 10, 470, { 0, 0, 255 } },
        { "hidden view left out", 30, 30, { 255, 0, 0 } },
        { "half white over red", 120, 120, { 255, 128, 128 } },
        { "inside the rounded view", 250, 50, { 0, 255, 0 } },
        { "rounded corner shows what is below", 201, 21, { 255, 0, 0 } },
        { "border", 250, 21, { 0, 0, 0 } },
        { "turned view is tall", 200, 270, { 255, 255, 0 } },
        { "turned view is narrow", 170, 310, { 0, 0, 255 } },
        { "child inside a clipping parent", 55, 335, { 0, 255, 255 } },
        { "child clipped away", 80, 350, { 0, 0, 255 } },
    };
    for (const auto& test : cases) {
        const Pixel got = pixelAt(image, test.x, test.y);
        // A tolerance of 2 per channel allows for rounding when colours are blended.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(got[channel], test.expected[channel], 2) << test.what;
    }
}

TEST_F(CompositorTest, FitsPicturesByContentModeAtTheScreensScale)
{
    auto view = ImageView::create({ 0, 0, 100, 100 });
    view->setBackgroundColor(Color { 1, 1, 1, 1 });
    view->setImage(solidImage(4, 2, { 255, 0, 0, 255 })); // twice as wide as high
    // A 4 by 2 picture fitted into 100 by 100 points becomes 100 by 50, centred, so it covers y 25
    // to 75 points. At scale 2 that is pixel rows 50 to 150, so rows 40 and 160 fall in the white
    // bands and row 100 falls in the picture.
    view->setContentMode(ContentMode::ScaleAspectFit);
    window->addSubview(view);

    auto image = Compositor::renderView(*window, 2.0);
    ASSERT_TRUE(image);
    keep(*image, "aspect-fit-scale-2");
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->scale(), 2.0);
    EXPECT_EQ(pixelAt(*image, 100, 40), (Pixel { 255, 255, 255 })); // band above the picture
    EXPECT_EQ(pixelAt(*image, 100, 100), (Pixel { 255, 0, 0 }));
    EXPECT_EQ(pixelAt(*image, 100, 160), (Pixel { 255, 255, 255 })); // band below

    // Fill stretches the picture over the whole view, so pixel row 40 turns red on the next render
    // with no other call.
    view->setContentMode(ContentMode::ScaleToFill);
    EXPECT_EQ(pixelAt(*Compositor::renderView(*window, 2.0), 100, 40), (Pixel { 255, 0, 0 }));
}

TEST_F(CompositorTest, DrawsPicturesUprightWhateverTheirOrientation)
{
    // Stored with red on the left; turned clockwise, red ends up on top.
    auto pixels = PixelBuffer::allocate(2, 1, PixelFormat::RGBAPremultiplied);
    const std::uint8_t stored[] = { 255, 0, 0, 255, 0, 0, 255, 255 };
    std::copy(std::begin(stored), std::end(stored), pixels->row(0));
    auto view = ImageView::create({ 0, 0, 10, 20 });
    // Right orientation turns the stored 2 by 1 picture clockwise into a 1 by 2 picture, red above
    // blue. Stretched over the 10 by 20 view, y 2 lands in red and y 17 in blue.
    view->setImage(Image(std::move(pixels), 1.0, ImageOrientation::Right));
    window->addSubview(view);
    const Image image = render();
    EXPECT_EQ(pixelAt(image, 5, 2), (Pixel { 255, 0, 0 }));
    EXPECT_EQ(pixelAt(image, 5, 17), (Pixel { 0, 0, 255 }));
}

TEST_F(CompositorTest, LabelsAndDrawingViewsShowTheirPixels)
{
    window->setBackgroundColor(Color { 1, 1, 1, 1 });
    auto label = Label::create({ 10, 10, 300, 40 });
    label->setText("Pelmo");
    label->setFont(Font::boldSystemFont(30));
    label->setTextColor(Color { 0, 0, 0, 1 });
    window->addSubview(label);
    auto drawn = View::create({ 10, 100, 50, 50 });
    // The callback draws in the view's own coordinates. Only the top 10 of its 50 rows are filled,
    // so y 140 shows the white window through the rest.
    drawn->setDrawCallback([](BitmapContext& context, const Rect&) {
        context.setFillColor(Color { 0, 0, 1, 1 });
        context.fillRect({ 0, 0, 50, 10 }); // y down: the top strip
    });
    window->addSubview(drawn);

    const Image image = render();
    keep(image, "label");
    // Counts pixels inside the label's frame whose red channel is below 100. More than 100 of them
    // shows that text was drawn, without depending on the shape of any glyph.
    int dark = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 310; ++x)
            dark += pixelAt(image, x, y)[0] < 100;
    EXPECT_GT(dark, 100);
    EXPECT_EQ(pixelAt(image, 30, 105), (Pixel { 0, 0, 255 }));
    EXPECT_EQ(pixelAt(image, 30, 140), (Pixel { 255, 255, 255 })); // the rest stays transparent
}

TEST_F(CompositorTest, AGLViewShowsItsLastPresentedFrameUpright)
{
    struct GLView : View {
        explicit GLView(const Rect& frame)
            : View(frame)
        {
            setGLLayer(GLLayer::create());
        }
    };
    auto view = std::make_shared<GLView>(Rect { 0, 40, 320, 400 });
    window->addSubview(view);

    auto context = GLContext::create();
    ASSERT_TRUE(context);
    ASSERT_TRUE(GLContext::setCurrentContext(context));
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    // The renderbuffer takes its storage from the view's GL layer, so the frame presented below is
    // the one the compositor draws for that view.
    ASSERT_TRUE(context->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, view->glLayer()));
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    glViewport(0, 0, 320, 400);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 200, 320, 200); // the upper half in GL's bottom-up rows
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // In GL the scissored red rows 200 to 399 are the top half. The check below that red sits at
    // window y 50 and blue at y 430 proves the frame is shown the right way up inside the view,
    // which spans y 40 to 440.
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));

    const Image image = render();
    keep(image, "gl");
    // Point 160,20 is above the view, where the window shows black.
    EXPECT_EQ(pixelAt(image, 160, 20), (Pixel { 0, 0, 0 })); // the window above the view
    EXPECT_EQ(pixelAt(image, 160, 50), (Pixel { 255, 0, 0 }));
    EXPECT_EQ(pixelAt(image, 160, 430), (Pixel { 0, 0, 255 }));
    // Clearing the current context leaves no GL context current for later tests.
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));
}

}

TEST_F(CompositorTest, DrawsAFadeWhereItIsNow)
{
    window->setBackgroundColor(blue);
    auto fading = addView({ 0, 0, 320, 480 }, red);
    Animation::beginAnimations("fade");
    Animation::setAnimationDuration(1.0);
    Animation::setAnimationCurve(AnimationCurve::Linear);
    fading->setAlpha(0.0);
    Animation::commitAnimations();

    // This render comes before any time passes, so the view is still fully red.
    const Pixel start = pixelAt(render(), 10, 10);
    // With a linear curve over one second, half a second gives alpha 0.5: 0.5 × 255 of red over
    // 0.5 × 255 of blue, so both channels are about 128.
    runFor(0.5);
    const Image middle = render();
    keep(middle, "mid-fade");
    // The total of 1.1 seconds runs past the end of the fade, so the view is fully transparent and
    // the blue window shows.
    runFor(0.6);
    const Pixel end = pixelAt(render(), 10, 10);
    EXPECT_EQ(start, (Pixel { 255, 0, 0 }));
    for (int channel : { 0, 2 })
        EXPECT_NEAR(pixelAt(middle, 10, 10)[channel], 128, 2);
    EXPECT_EQ(end, (Pixel { 0, 0, 255 }));
}

TEST_F(CompositorTest, ViewsOutsideTheirClippingAncestorsAreNotPrepared)
{
    auto clipper = addView({ 0, 0, 100, 100 }, std::nullopt);
    clipper->setClipsToBounds(true);
    int drawn = 0;
    auto drawer = [&](const Rect& frame, const std::shared_ptr<View>& parent) {
        auto view = View::create(frame);
        view->setDrawCallback([&](BitmapContext&, const Rect&) { ++drawn; });
        parent->addSubview(view);
        return view;
    };
    // This view is at y 5000 inside a 100-point clipping parent, so it lies wholly outside the
    // clip and its callback does not run.
    drawer({ 10, 5000, 50, 50 }, clipper);
    // x 400 is past the 320-point window, so this view is not drawn either.
    drawer({ 400, 10, 50, 50 }, window);
    // A view outside the clip that does not clip may still have subviews inside it.
    auto outsider = addView({ 10, 2000, 10, 10 }, std::nullopt, clipper);
    // The outsider sits at 10,2000 in the clipper, so this child sits at 10,10 in the clipper:
    // inside the clip, and drawn.
    drawer({ 0, -1990, 20, 20 }, outsider);
    // This view overlaps the clip by 10 by 10 points, so it is drawn. With the 10,10 child that
    // makes the two callbacks expected.
    drawer({ 90, 90, 50, 50 }, clipper);

    render();
    EXPECT_EQ(drawn, 2);
}

TEST_F(CompositorTest, FadePushAndRevealTransitionsGoFromTheOldLookToTheNewOverTheirDuration)
{
    // A red page turns blue under each transition of one second; half way, the points named
    // show the old look (red), the new one (blue) or, for the fade, half of each.
    const Pixel old { 255, 0, 0 };
    const Pixel now { 0, 0, 255 };
    const Pixel purple { 128, 0, 127 };
    struct Case {
        Transition::Type type;
        Transition::Subtype subtype;
        int x1, y1;
        Pixel half1;
        int x2, y2;
        Pixel half2;
    };
    for (const Case c :
        { Case { Transition::Type::Fade, Transition::Subtype::FromLeft, 10, 10, purple, 300, 470, purple },
            // The new look pushes the old one down and out.
            Case { Transition::Type::Push, Transition::Subtype::FromTop, 160, 230, now, 160, 250, old },
            // The old look moves off to the right, uncovering the new one in place.
            Case { Transition::Type::Reveal, Transition::Subtype::FromLeft, 150, 240, now, 170, 240, old } }) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto page = addView({ 0, 0, 320, 480 }, red);
        // Letting a little time pass puts the red page on the display, so each transition has an
        // old look to start from.
        runFor(0.05);
        page->setBackgroundColor(blue);
        // The transition is added after the colour change, yet the first render still shows red:
        // the old look holds until time advances.
        Animation::addTransition(*page, { c.type, c.subtype, 1.0, AnimationCurve::Linear });
        const Image start = render();
        EXPECT_EQ(pixelAt(start, c.x1, c.y1), old);
        EXPECT_EQ(pixelAt(start, c.x2, c.y2), old);
        runFor(0.5);
        const Image middle = render();
        // At half time the Push case has moved the new look 240 rows down, so y 230 is new and y
        // 250 is old. The Reveal case has moved the old look 160 points right, so x 150 is new and
        // x 170 is old.
        for (const auto& [x, y, expected] : { std::tuple { c.x1, c.y1, c.half1 }, std::tuple { c.x2, c.y2, c.half2 } })
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(pixelAt(middle, x, y)[channel], expected[channel], 3) << x << "," << y;
        runFor(0.6);
        const Image end = render();
        EXPECT_EQ(pixelAt(end, c.x1, c.y1), now);
        EXPECT_EQ(pixelAt(end, c.x2, c.y2), now);
        // Removing the page lets the next case start with a page of its own.
        page->removeFromSuperview();
    }
}

TEST_F(CompositorTest, AMoveInTransitionSlidesTheNewLookOverTheOneLastShown)
{
    auto page = addView({ 0, 0, 320, 480 }, red);
    runFor(0.05); // the red page is on the display
    page->setBackgroundColor(blue);
    Animation::addTransition(
        *page, { Transition::Type::MoveIn, Transition::Subtype::FromRight, 1.0, AnimationCurve::Linear });
    // Right after the transition is added, the old red still covers the whole page.
    EXPECT_EQ(pixelAt(render(), 310, 10), (Pixel { 255, 0, 0 }));
    runFor(0.5);
    const Image middle = render();
    keep(middle, "move-in");
    // Halfway through, the new look has slid in from the right over x 160 to 320, so x 150 still
    // shows red and x 170 shows blue.
    EXPECT_EQ(pixelAt(middle, 150, 10), (Pixel { 255, 0, 0 }));
    EXPECT_EQ(pixelAt(middle, 170, 10), (Pixel { 0, 0, 255 }));
    runFor(0.6);
    EXPECT_EQ(pixelAt(render(), 10, 10), (Pixel { 0, 0, 255 }));
}
