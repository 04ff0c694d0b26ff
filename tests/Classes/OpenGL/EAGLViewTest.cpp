/*
 * Exercises the GL view through the shared fixture. Each redraw installs a DrawingRenderer whose
 * lambda issues GL calls; the view then runs it and presents, and the case reads pixels from the
 * frame the layer kept. Other cases cover the layer's class and drawable properties, compositing
 * into a window, the animation timer, touch forwarding, accelerometer smoothing, the sharegroup
 * and off-screen elements. The last case builds its own zero-size view outside the fixture, so it
 * clears the current context itself at the end.
 */
#include "GLViewFixture.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLSharegroup.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Window.h"
#include "Support/ConsoleCapture.h"

namespace {

class EAGLViewTest : public GLViewFixture { };

TEST_F(EAGLViewTest, ARedrawClearsDrawsInPointsAndPresents)
{
    // Backing size equals the 320 x 480 point size, one pixel per point, which the pixel
    // coordinates below rely on; before any redraw the layer has presented nothing.
    EXPECT_EQ(view->backingWidth(), 320);
    EXPECT_EQ(view->backingHeight(), 480);
    EXPECT_FALSE(view->glLayer()->presentedFrame());

    auto frame = redraw([] {
        CRenderElement element;
        // A 160 x 240 rect from the origin covers the quarter at the frame's first row and column.
        // Pixels 0..159 by 0..239 turn red, so (159,239) is the last red pixel and (160,240) the
        // first one left in the clear colour.
        element.setMDisaplayRect({ 0, 0, 160, 240 });
        // Texturing is off so drawSelf(0) fills with the current colour instead of sampling
        // texture 0. Colour and texturing are put back after, because GL state carries over to
        // later draws in the same context.
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 0, 0, 1);
        element.drawSelf(0);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
    });
    EXPECT_EQ(pixel(frame, 0, 0), red);
    EXPECT_EQ(pixel(frame, 159, 239), red);
    EXPECT_EQ(pixel(frame, 160, 240), white);
    EXPECT_EQ(pixel(frame, 319, 479), white);

    // With the white flag off the clear colour is black, so an empty renderer leaves the far
    // corner (319,479) black.
    view->setMIsWhiteColor(false);
    EXPECT_EQ(pixel(redraw([] {}), 319, 479), (RGB { 0, 0, 0 }));

    // What the view presented is what the screen shows.
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    window->addSubview(view);
    // Scale 1.0 keeps screen pixels aligned with the 320 x 480 backing, so the same coordinates
    // compare.
    auto screen = platform::Compositor::renderView(*window, 1.0);
    ASSERT_TRUE(screen);
    EXPECT_EQ(pixel(*screen, 319, 479), (RGB { 0, 0, 0 }));
}

TEST_F(EAGLViewTest, IsMadeWithAnOpaqueGLLayerThatKeepsNothingAfterAPresent)
{
    // The class-level layerClass picks the layer kind: EAGLView asks for an OpenGL layer, while a
    // plain View gets none and its glLayer() is null.
    EXPECT_EQ(EAGLView::layerClass(), platform::LayerClass::OpenGL);
    EXPECT_EQ(platform::View::layerClass(), platform::LayerClass::Plain);
    EXPECT_FALSE(platform::View::create({ 0, 0, 10, 10 })->glLayer());

    ASSERT_TRUE(view->glLayer());
    EXPECT_TRUE(view->glLayer()->isOpaque());
    const auto properties = view->glLayer()->drawableProperties();
    // Retained backing false means drawable content is not kept after a present, so every redraw
    // has to produce the whole frame.
    EXPECT_EQ(properties.get(platform::GLLayer::retainedBackingKey), platform::Value(false));
    EXPECT_EQ(properties.get(platform::GLLayer::colorFormatKey), platform::Value("RGBA8"));
}

TEST_F(EAGLViewTest, CoversWhatLiesBelowWhateverAlphaItsRendererLeaves)
{
    // The full view is drawn red with alpha 0 and blending off, so the framebuffer's alpha ends up
    // 0. Over a white window the opaque layer must still show red at the centre instead of letting
    // white through.
    redraw([] {
        CRenderElement element;
        element.setMDisaplayRect({ 0, 0, 320, 480 });
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glColor4f(1, 0, 0, 0);
        element.drawSelf(0);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
    });
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    window->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    window->addSubview(view);
    auto screen = platform::Compositor::renderView(*window, 1.0);
    ASSERT_TRUE(screen);
    EXPECT_EQ(pixel(*screen, 160, 240), red);
}

TEST_F(EAGLViewTest, AnimatesFortyFiveTimesASecondUntilStopped)
{
    platform::VirtualClock clock;
    int redraws = 0;
    view->setMRenderer(std::make_shared<DrawingRenderer>([&] { ++redraws; }));
    view->startAnimation();
    // Counts are exact: 45 per second over 2 s gives 90, and the extra microsecond lets the tick
    // due at exactly 2.0 fire.
    platform::RunLoop::main().runFor(2.0 + 1e-6);
    EXPECT_EQ(redraws, 90);

    // The interval asked for is kept, the rate is not changed by it.
    view->setAnimationInterval(0.5);
    // An interval of 0.5 would mean two redraws a second, yet one second still yields 45.
    EXPECT_DOUBLE_EQ(view->animationInterval(), 0.5);
    redraws = 0;
    platform::RunLoop::main().runFor(1.0 + 1e-6);
    EXPECT_EQ(redraws, 45);

    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    // After the stop, a further second adds nothing and the count stays at 45.
    platform::RunLoop::main().runFor(1.0);
    EXPECT_EQ(redraws, 45);
}

// Records each touch phase and the view it came with, in arrival order, so the case can check both
// sequence and target.
class TouchRecorder : public GLUpdateProtocol {
public:
    void drawSelf() override { }
    void touchesBeganWithEventInView(const platform::Touches&, const platform::Event&, platform::View& view) override
    {
        record("began", view);
    }
    void touchesMovedWithEventInView(const platform::Touches&, const platform::Event&, platform::View& view) override
    {
        record("moved", view);
    }
    void touchesEndedWithEventInView(const platform::Touches&, const platform::Event&, platform::View& view) override
    {
        record("ended", view);
    }
    void touchesCancelledWithEventInView(
        const platform::Touches&, const platform::Event&, platform::View& view) override
    {
        record("cancelled", view);
    }

    std::vector<std::string> phases;
    std::vector<platform::View*> views;

private:
    void record(const char* phase, platform::View& view)
    {
        phases.push_back(phase);
        views.push_back(&view);
    }
};

TEST_F(EAGLViewTest, TouchesGoToTheRendererWithTheView)
{
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    window->addSubview(view);
    auto recorder = std::make_shared<TouchRecorder>();
    view->setMRenderer(recorder);

    // Down, move, up, then a second down ended by a cancel: five callbacks in that order, all with
    // the same view.
    window->touchDown({ 100, 100 });
    window->touchMove({ 100, 150 });
    window->touchUp({ 100, 150 });
    window->touchDown({ 10, 10 });
    window->touchCancel();

    EXPECT_EQ(recorder->phases, (std::vector<std::string> { "began", "moved", "ended", "began", "cancelled" }));
    for (auto* seen : recorder->views)
        EXPECT_EQ(seen, view.get());
    EXPECT_TRUE(view->canBecomeFirstResponder());
}

TEST_F(EAGLViewTest, SmoothsTheAccelerometerAndFollowsTheStatusBarOrientation)
{
    // The expected values fit a low-pass step of factor 0.1 from zero: 1.0 gives 0.1, then 0.9 *
    // 0.1 + 0.1 = 0.19; the other axes scale alike (-0.5 → -0.095, 0.25 → 0.0475).
    view->accelerometerDidAccelerate({ 1.0, -0.5, 0.25 });
    view->accelerometerDidAccelerate({ 1.0, -0.5, 0.25 });
    EXPECT_FLOAT_EQ(view->mAcceleration()[0], 0.19f);
    EXPECT_FLOAT_EQ(view->mAcceleration()[1], -0.095f);
    EXPECT_FLOAT_EQ(view->mAcceleration()[2], 0.0475f);

    // Direction starts at -1. LandscapeRight maps to 1 and LandscapeLeft back to -1, each read
    // only when deviceOrientationChanged is called.
    EXPECT_EQ(view->mDeviceOrientationDirection(), -1.0f);
    auto& application = platform::Application::shared();
    application.setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
    view->deviceOrientationChanged();
    EXPECT_EQ(view->mDeviceOrientationDirection(), 1.0f);
    application.setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    view->deviceOrientationChanged();
    EXPECT_EQ(view->mDeviceOrientationDirection(), -1.0f);
}

TEST_F(EAGLViewTest, AContextOfItsSharegroupSeesTheCachedTextures)
{
    auto& manager = *CTextureManager::sharedManager();
    const GLuint texture = manager.UseTextureWithName("PlayCircle.png");
    ASSERT_NE(texture, 0u);
    // glFinish completes the upload in the view's context before a second context looks for the
    // texture.
    glFinish();

    // A context made from the view's sharegroup sees the same texture name. The view is activated
    // again at the end so the fixture's teardown unloads textures in the view's context.
    auto editor = platform::GLContext::create(view->shareGroup());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(platform::GLContext::setCurrentContext(editor));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(view->activate());
}

TEST_F(EAGLViewTest, AnElementOffTheScreenDrawsNothingAndAnswersItsTexture)
{
    auto frame = redraw([] {
        CRenderElement element;
        // The rect starts at y 480, just past the 480-row view, so nothing shows; drawSelf still
        // answers the texture it was given (42).
        element.setMDisaplayRect({ 0, 480, 320, 100 });
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 0, 0, 1);
        EXPECT_EQ(element.drawSelf(42), 42u);
        // Changing only the screen rect leaves the display rect off screen; the call answers 0 for
        // texture 0, and pixel (10,479) stays white afterwards.
        element.setScreenRect({ 0, 400, 320, 200 });
        EXPECT_EQ(element.drawSelf(0), 0u);
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
    });
    EXPECT_EQ(pixel(frame, 10, 479), white);
}

}

namespace {

TEST(EAGLViewFramebuffer, AnIncompleteFramebufferIsLoggedAndTheViewStillRuns)
{
    pelmo::test::ConsoleCapture console;
    // A zero-size frame cannot give a complete framebuffer. The capture checks that the error line
    // begins with that message and status, and a redraw still returns.
    auto view = EAGLView::create({ 0, 0, 0, 0 });
    ASSERT_TRUE(view);
    EXPECT_TRUE(console.error().starts_with("failed to make complete framebuffer object 8c")) << console.error();
    view->drawSelf();
    // The view is released before the current context is cleared, the same order the fixture's
    // destructor uses.
    view.reset();
    (void)platform::GLContext::setCurrentContext(nullptr);
}

}
