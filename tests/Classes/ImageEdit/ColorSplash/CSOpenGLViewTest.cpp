/*
 * Checks CSOpenGLView with PictureRenderer. One test lays the view out, reads the frame the GL
 * layer presents and samples the four colours of a quadrant image. The other counts render calls
 * to check the animation beat for each system version and frame interval. Only the first test
 * calls setUp. The second never builds a framebuffer, and render allows that by counting and then
 * returning before drawing.
 */
#include "Classes/ImageEdit/ColorSplash/CSOpenGLView.h"
#include "Classes/ImageEdit/ColorSplash/ESRenderer.h"
#include "Classes/ImageEdit/ColorSplash/Texture2D.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/Device.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace {

// Draws one picture over the whole layer each frame, as the colour-splash renderer draws its
// composed picture.
class PictureRenderer : public ESRenderer {
public:
    // Fails when no context exists or it cannot be made current, and also when the texture can't
    // be built. GL_REPLACE draws texels without mixing in the current colour, and GL_NEAREST keeps
    // the quadrant edges sharp.
    bool setUp(const platform::Image& image)
    {
        if (!context || !platform::GLContext::setCurrentContext(context))
            return false;
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        texture = Texture2D::initWithImageFilter(image, GL_NEAREST);
        return static_cast<bool>(texture);
    }

    // Each call makes a new framebuffer and renderbuffer, takes the renderbuffer's storage from
    // the layer and records the drawable size for render's viewport and projection. The result is
    // whether the framebuffer is complete.
    bool resizeFromLayer(const std::shared_ptr<platform::GLLayer>& layer) override
    {
        framebuffer = platform::GLFramebuffer::generate();
        renderbuffer = platform::GLRenderbuffer::generate();
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer.name());
        (void)context->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, layer);
        glFramebufferRenderbufferOES(
            GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer.name());
        width = layer->drawableWidth();
        height = layer->drawableHeight();
        return glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    }

    void render() override
    {
        // Counting comes before the framebuffer check, so timing tests that never lay the view out
        // still see every beat.
        ++frames;
        if (!framebuffer)
            return;
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The projection is in drawable pixels, so a width-by-height rect at the origin fills the
        // viewport exactly.
        glOrthof(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        texture->drawInRects({ { 0, 0, static_cast<double>(width), static_cast<double>(height) } });
        // The renderbuffer is bound again so the present call acts on the colour buffer just drawn
        // into.
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer.name());
        (void)context->presentRenderbuffer(GL_RENDERBUFFER_OES);
    }

    std::shared_ptr<platform::GLContext> context = platform::GLContext::create();
    std::shared_ptr<Texture2D> texture;
    platform::GLFramebuffer framebuffer;
    platform::GLRenderbuffer renderbuffer;
    int width = 0;
    int height = 0;
    int frames = 0;
};

// Four quadrants: red, green above; blue, white below.
platform::Image quadrants(int width, int height)
{
    // Four bytes per pixel, with row 0 at the top and the last byte always 255. Red is set for
    // upper-left and lower-right, green for upper-right and lower-right, and blue for the lower
    // half.
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            const bool right = x >= width / 2;
            const bool lower = y >= height / 2;
            p[0] = !lower && !right ? 255 : (lower && right ? 255 : 0);
            p[1] = !lower && right ? 255 : (lower && right ? 255 : 0);
            p[2] = lower ? 255 : 0;
            p[3] = 255;
        }
    return platform::Image(pixels);
}

class CSOpenGLViewTest : public testing::Test {
protected:
    // Clears the current context so a later test does not inherit this one's.
    void TearDown() override { (void)platform::GLContext::setCurrentContext(nullptr); }

    TestHome home;
    std::shared_ptr<PictureRenderer> renderer = std::make_shared<PictureRenderer>();
};

TEST_F(CSOpenGLViewTest, ALayoutResizesTheRendererAndShowsItsFrame)
{
    ASSERT_TRUE(renderer->setUp(quadrants(64, 64)));
    auto view = CSOpenGLView::initWithFrame({ 0, 0, 320, 427 });
    EXPECT_TRUE(view->glLayer()->isOpaque());
    view->setRenderer(renderer);
    // layoutSubviews has to resize the renderer and draw, because the presented frame is read
    // right after without running the loop.
    view->layoutSubviews();
    const auto frame = view->glLayer()->presentedFrame();
    ASSERT_TRUE(frame);
    const auto png = frame->pngData();
    // The presented frame is also saved as a PNG in the build directory so it can be inspected by
    // eye.
    std::ofstream(std::string(PELMO_BINARY_DIR) + "/colour-splash-display.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = frame->pixels().row(y) + x * 4;
        return std::array<int, 3> { p[0], p[1], p[2] };
    };
    // The four sample points fall well inside their quadrants of the 320 by 427 frame. This also
    // pins that the picture is not flipped on its way to the layer.
    EXPECT_EQ(rgb(40, 40), (std::array { 255, 0, 0 }));
    EXPECT_EQ(rgb(280, 40), (std::array { 0, 255, 0 }));
    EXPECT_EQ(rgb(40, 400), (std::array { 0, 0, 255 }));
    EXPECT_EQ(rgb(280, 400), (std::array { 255, 255, 255 }));
}

TEST_F(CSOpenGLViewTest, TheBeatFollowsTheSystemAndTheInterval)
{
    platform::VirtualClock clock;
    struct Case {
        const char* systemVersion;
        bool fromInterfaceFile;
        bool displayLink;
    };
    // Systems 3.1 and 3.10 use a display link and 3.0 a timer. A view built from an interface file
    // on 4.1 reports no display link.
    for (const auto& c : { Case { "3.0", false, false }, Case { "3.1", false, true }, Case { "3.10", false, true },
             Case { "4.1", true, false } }) {
        platform::Device::current().setSystemVersion(c.systemVersion);
        auto view = c.fromInterfaceFile ? CSOpenGLView::initWithCoder({ 0, 0, 32, 32 })
                                        : CSOpenGLView::initWithFrame({ 0, 0, 32, 32 });
        EXPECT_EQ(view->displayLinkSupported(), c.displayLink) << c.systemVersion;
        view->setRenderer(renderer);
        renderer->frames = 0;
        // Starting twice must not add a second beat, so the count stays at 60 per second.
        view->startAnimation();
        view->startAnimation();
        EXPECT_TRUE(view->isAnimating());
        EXPECT_NEAR(view->timerInterval(), c.displayLink ? 0.0 : 1.0 / 60.0, 1e-6);
        // The extra microsecond takes in the tick that falls exactly at one second.
        platform::RunLoop::main().runFor(1.0 + 1e-6);
        EXPECT_EQ(renderer->frames, 60) << c.systemVersion;

        // An interval of 0 is raised to 1. An interval of 2 halves the beat to 30 frames a second.
        view->setAnimationFrameInterval(0);
        EXPECT_EQ(view->animationFrameInterval(), 1);
        view->setAnimationFrameInterval(2);
        EXPECT_NEAR(view->timerInterval(), c.displayLink ? 0.0 : 2.0 / 60.0, 1e-6);
        renderer->frames = 0;
        platform::RunLoop::main().runFor(1.0 + 1e-6);
        EXPECT_EQ(renderer->frames, 30) << c.systemVersion;

        view->stopAnimation();
        EXPECT_FALSE(view->isAnimating());
        // After stopping, half a second brings no further frames.
        platform::RunLoop::main().runFor(0.5);
        EXPECT_EQ(renderer->frames, 30) << c.systemVersion;
    }
    // Restores the device settings the loop changed. EXPECT failures do not leave the test, so
    // this runs even after a failed check.
    platform::Device::current().reset();
}

}
