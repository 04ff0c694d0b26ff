// How long one composited frame of a camera-like screen takes (the screen grab of the camera and
// the recorder runs at 25 frames a second, so a frame has 40 ms), and how long one redraw of a
// GL view with its read-back for the compositor takes (the shared GL view redraws 45 times a
// second, so that has 22 ms).

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace platform;

namespace {

// Fills a packed four-byte-per-pixel buffer row by row. Byte 0 is x + phase, byte 1 is y and byte
// 2 is x ^ y, each cut to 8 bits, so values wrap every 256 pixels. Byte 3 is 255. A phase of 40
// shifts every red value by 40, which is what makes the four preview frames differ.
Image gradient(int width, int height, int phase)
{
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBX);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels->row(y);
        for (int x = 0; x < width; ++x, row += 4) {
            row[0] = static_cast<std::uint8_t>(x + phase);
            row[1] = static_cast<std::uint8_t>(y);
            row[2] = static_cast<std::uint8_t>(x ^ y);
            row[3] = 255;
        }
    }
    return Image(std::move(pixels));
}

// Builds a premultiplied square holding a disc of radius size / 2. All four channels are 200
// inside and 0 outside. For size 40 the centre is (20, 20), and a pixel is inside when dx² + dy² <
// 400.
Image icon(int size)
{
    auto pixels = PixelBuffer::allocate(size, size, PixelFormat::RGBAPremultiplied);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            const bool inside = (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 4;
            p[0] = p[1] = p[2] = p[3] = inside ? 200 : 0;
        }
    return Image(std::move(pixels));
}

// A 320 x 480 point window with a 320 x 427 preview. The bar starting at y 410 overlaps the bottom
// 17 points of the preview.
struct CameraScreen {
    std::shared_ptr<Window> window = Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<ImageView> preview = ImageView::create({ 0, 0, 320, 427 });

    explicit CameraScreen(double scale)
    {
        // The scale is set before the icons are built, because each icon has 40 * scale pixels and
        // carries that scale.
        Device::current().setScreenScale(scale);
        window->makeKeyAndVisible();
        window->addSubview(preview);
        auto bar = View::create({ 0, 410, 320, 70 });
        bar->setBackgroundColor(Color { 0.1, 0.1, 0.1, 0.9 });
        window->addSubview(bar);
        // Five 60-point buttons on a 63-point pitch sit at x 5, 68, 131, 194 and 257, so the last
        // one ends at 317, inside the 320-point bar.
        for (int i = 0; i < 5; ++i) {
            auto button = Button::create(ButtonType::Custom, { 5.0 + i * 63, 10, 60, 48 });
            button->setImage(icon(static_cast<int>(40 * scale)).withScale(scale), ControlState::Normal);
            bar->addSubview(button);
        }
        auto label = Label::create({ 10, 10, 300, 30 });
        // With std::nullopt the label has no background colour of its own.
        label->setBackgroundColor(std::nullopt);
        label->setTextColor(Color { 1, 1, 1, 1 });
        label->setText("12:34 Saving 3 of 10");
        window->addSubview(label);
    }
};

// A new preview frame every composition, as the live camera gives.
void BM_CameraScreenFrame(benchmark::State& state)
{
    // The argument is 1 or 2, as registered below.
    const double scale = static_cast<double>(state.range(0));
    CameraScreen screen(scale);
    // The frames are built before the timed loop, so gradient generation is not counted. At scale
    // 2 each frame is 640 x 854 pixels, tagged with scale 2 so it matches the 320 x 427 point
    // preview.
    std::vector<Image> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(
            gradient(static_cast<int>(320 * scale), static_cast<int>(427 * scale), i * 40).withScale(scale));
    int frame = 0;
    for (auto _ : state) {
        // Cycles through frames 0 to 3, so each iteration sets an image that differs from the
        // previous one.
        screen.preview->setImage(frames[frame++ % frames.size()]);
        benchmark::DoNotOptimize(Compositor::renderKeyWindow());
    }
    // kIsRate divides the iteration count by elapsed time, which gives frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CameraScreenFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

struct GLView : View {
    explicit GLView(const Rect& frame)
        : View(frame)
    {
        setGLLayer(GLLayer::create());
    }
};

// Clear, 16 textured quads, present: one redraw of the browser's grid.
void BM_GLRedrawAndPresent(benchmark::State& state)
{
    // The last argument 0 keeps any EGL_PLATFORM already set. This must run before the context is
    // created.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    Device::current().setScreenScale(static_cast<double>(state.range(0)));
    auto view = std::make_shared<GLView>(Rect { 0, 0, 320, 480 });
    auto context = GLContext::create();
    if (!context || !GLContext::setCurrentContext(context)) {
        state.SkipWithError("no GL context");
        return;
    }
    GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
    glGenFramebuffersOES(1, &framebuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    // The colour storage comes from the view's GL layer. If the layer cannot back it, the run is
    // skipped before any drawing.
    if (!context->renderbufferStorageFromLayer(GL_RENDERBUFFER_OES, view->glLayer())) {
        state.SkipWithError("no storage");
        return;
    }
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    std::vector<std::uint8_t> texels(128 * 128 * 3, 128);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 128, 128, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const GLfloat coordinates[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    // The viewport covers the drawable in pixels. The orthographic projection stays in 320 x 480
    // points with y growing downward, whatever the scale.
    glViewport(0, 0, view->glLayer()->drawableWidth(), view->glLayer()->drawableHeight());
    glMatrixMode(GL_PROJECTION);
    glOrthof(0, 320, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    for (auto _ : state) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 16; ++i) {
            // Quads of 75 points on a 79-point pitch. Columns start at x 4, 83, 162, 241 and rows
            // at y 73, 152, 231, 310, so the grid spans 4–316 by 73–385.
            const GLfloat x = 4.0f + (i % 4) * 79.0f;
            const GLfloat y = 73.0f + (i / 4) * 79.0f;
            const GLfloat vertices[] = { x, y, x + 75, y, x, y + 75, x + 75, y + 75 };
            glVertexPointer(2, GL_FLOAT, 0, vertices);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // Presenting is inside the timed loop, so the read-back is measured with the draw.
        benchmark::DoNotOptimize(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
    }
    (void)GLContext::setCurrentContext(nullptr);
}
BENCHMARK(BM_GLRedrawAndPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
