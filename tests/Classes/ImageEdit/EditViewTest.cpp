/*
 * Renders generated pictures through the editor's GL view and two compositor-drawn views, then
 * checks sampled pixels against where the source pixels should land. The fixture's shared EAGLView
 * exists before SetUp runs. SetUp then makes a 320 x 427 EAGLEditView in the shared view's
 * sharegroup. show() gives that view a VKImageManager, lays it out and returns the frame its GL
 * layer presented. Expected positions come from centring a picture in the 320 x 427 backing, and
 * expected colours come from photo()'s gradient.
 */
#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/Rendering/FBObject.h"
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKEditorView.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Window.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>

namespace {

using RGB = std::array<int, 3>;

// Red follows x and green follows y, while blue stays 40, so a sampled colour locates its source
// pixel: for width 200, x = 120 gives red 120 * 255 / 200 = 153.
platform::Image photo(int width, int height)
{
    auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = 40;
            p[3] = 255;
        }
    return platform::Image(pixels);
}

RGB pixel(const platform::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixels().row(y) + x * 4;
    return { p[0], p[1], p[2] };
}

void save(const platform::Image& image, const char* name)
{
    const auto png = image.pngData();
    std::ofstream(std::string(PELMO_BINARY_DIR) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The shared GL view the editor's view shares its sharegroup with, and the editor's view.
class EditViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared);
        editView = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, shared->shareGroup());
        ASSERT_TRUE(editView);
    }
    void TearDown() override
    {
        // The edit view goes before the view whose sharegroup it uses, and then no context stays
        // current for the next test.
        editView.reset();
        shared.reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
    }

    platform::Image show(const std::shared_ptr<VKImageManager>& manager)
    {
        editView->setMRenderer(manager);
        editView->layoutSubviews();
        // The frame is dereferenced unchecked, because layout is expected to have presented one.
        return *editView->glLayer()->presentedFrame();
    }

    TestHome home;
    std::shared_ptr<EAGLView> shared = EAGLView::create({ 0, 0, 320, 480 });
    std::shared_ptr<EAGLEditView> editView;
};

TEST_F(EditViewTest, SharesTheSharedViewsObjects)
{
    EXPECT_EQ(editView->context()->sharegroup(), shared->shareGroup());
    EXPECT_NE(editView->context(), shared->context());
    EXPECT_EQ(
        editView->glLayer()->drawableProperties().get(platform::GLLayer::colorFormatKey), platform::Value("RGBA8"));
}

TEST_F(EditViewTest, ShowsThePictureWithItsEffectsFittedAndUpright)
{
    auto manager = VKImageManager::initWithImage(photo(200, 150));
    EXPECT_EQ(manager->getImageWidth(), 200);
    EXPECT_EQ(manager->bufferSize(), 200 * 150 * 4);
    // Only entry 2 is on, and the checks below expect every channel to become 255 minus the
    // source's value.
    _Effects effects = _Effects::resetSet();
    effects.bEffectsList[2] = true;
    manager->setEffectSet(effects);

    const platform::Image frame = show(manager);
    save(frame, "edit-view-negative.png");
    EXPECT_EQ(editView->backingWidth(), 320);
    EXPECT_EQ(editView->backingHeight(), 427);
    // 200 x 150 is not enlarged: it sits in the middle, its top row at y = 427 - 138 - 150.
    const platform::Image source = photo(200, 150);
    // The picture is shown unscaled, so the x offset is (320 - 200) / 2 = 60. The bottom margin
    // (427 - 150) / 2 rounds down to 138, so the top row is 427 - 138 - 150 = 139.
    for (auto [x, y] : { std::pair { 0, 0 }, { 199, 0 }, { 0, 149 }, { 120, 77 } }) {
        const RGB original = pixel(source, x, y);
        EXPECT_EQ(pixel(frame, 60 + x, 139 + y), (RGB { 255 - original[0], 255 - original[1], 255 - original[2] }))
            << x << "," << y;
    }
    EXPECT_EQ(pixel(frame, 10, 10), (RGB { 0, 0, 0 }));
}

TEST_F(EditViewTest, ALargerPictureIsReducedIntoTheScreenArea)
{
    // The picture is halved to 320 x 240, and the margin (427 - 240) / 2 = 93 puts rows 94 to 333
    // inside, so rows 92 and 335 are background.
    auto manager = VKImageManager::initWithImage(photo(640, 480));
    const platform::Image frame = show(manager);
    // 320 x 240, from y = 427 - 93 - 240 = 94 down.
    EXPECT_EQ(pixel(frame, 160, 92), (RGB { 0, 0, 0 }));
    EXPECT_EQ(pixel(frame, 160, 335), (RGB { 0, 0, 0 }));
    // View point (100, 154) maps back at scale 2 to source (200, 120), and the tolerance allows
    // for filtering.
    const RGB inside = pixel(frame, 100, 94 + 60);
    const RGB original = pixel(photo(640, 480), 200, 120);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(inside[c], original[c], 2) << c;
}

TEST_F(EditViewTest, APictureAboveTheTextureLimitShowsNothing)
{
    auto manager = VKImageManager::initWithImage(photo(1100, 800));
    // Texture name 0 means the manager made no texture, and the view stays black.
    EXPECT_EQ(manager->image().texID, 0u);
    const platform::Image frame = show(manager);
    EXPECT_EQ(pixel(frame, 160, 213), (RGB { 0, 0, 0 }));
}

TEST_F(EditViewTest, RendersTheManagersBufferForSaving)
{
    auto manager = VKImageManager::initWithImage(photo(640, 480));
    _Effects effects = _Effects::resetSet();
    effects.bEffectsList[7] = true;
    effects.fEffectsValue[7] = 0.0f;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(manager->bufferSize()));
    // Entry 7 is set to value 0 in render mode 0, and the checks expect each channel cut to a
    // quarter, within 1.
    ASSERT_TRUE(manager->renderToBufferWidthHeightDstBufferEffectSetRenderMode(
        manager->getOriginalImageData(), 640, 480, out.data(), effects, 0));
    // A quarter of each channel.
    const std::uint8_t* in = manager->getOriginalImageData();
    // These are the byte offsets of the first pixel, of pixel 100 in row 321, and of the last
    // pixel.
    for (std::size_t i : { 0ul, 4ul * 321 * 640 + 400, out.size() - 4 })
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[i + c], in[i + c] / 4.0, 1.0) << i;

    manager->setBackupData(out.data());
    EXPECT_EQ(0, std::memcmp(manager->getBackupData(), out.data(), out.size()));
}

TEST_F(EditViewTest, AnOffscreenTargetThatCannotBeCompletedIsAFailure)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    FBObject object;
    EXPECT_TRUE(object.setup(64, 32));
    // A target twice GL_MAX_TEXTURE_SIZE wide cannot complete, and setup must return false.
    EXPECT_FALSE(object.setup(largest * 2, 4));
}

TEST(EditPreviewTest, DrawsThePictureFittedIntoItsBounds)
{
    TestHome home;
    auto preview = VKEditPreview::initWithFrame({ 0, 0, 100, 100 });
    preview->setImage(photo(50, 25));
    auto window = platform::Window::create({ 0, 0, 100, 100 });
    window->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    window->addSubview(preview);
    auto screen = platform::Compositor::renderView(*window, 1.0);
    ASSERT_TRUE(screen);
    // Not enlarged, centred: 50 x 25 from (25, 37.5).
    EXPECT_EQ(pixel(*screen, 10, 50), (RGB { 255, 255, 255 }));
    EXPECT_EQ(pixel(*screen, 50, 30), (RGB { 255, 255, 255 }));
    EXPECT_EQ(pixel(*screen, 26, 40)[2], 40);
}

TEST(EditorViewTest, DrawsItsPictureStretchedOverItsWholeBounds)
{
    TestHome home;
    auto view = VKEditorView::initWithFrame({ 0, 0, 100, 40 });
    EXPECT_TRUE(platform::Compositor::renderView(*view, 1.0)) << "nothing to draw is no failure";
    view->setMImage(photo(50, 50));
    auto drawn = platform::Compositor::renderView(*view, 1.0);
    ASSERT_TRUE(drawn);
    // Red follows x and green y across the whole view: stretched, not fitted.
    EXPECT_LT(pixel(*drawn, 2, 2)[0], 20);
    EXPECT_GT(pixel(*drawn, 97, 2)[0], 230);
    EXPECT_LT(pixel(*drawn, 50, 1)[1], 20);
    EXPECT_GT(pixel(*drawn, 50, 38)[1], 220);
}

}
