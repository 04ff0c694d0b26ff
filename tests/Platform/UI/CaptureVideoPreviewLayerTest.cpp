/*
 * Tests the camera preview layer through the compositor. A Python script draws four coloured
 * stripes into a JPEG, and the camera feed is pointed at it. Each test then reads which stripe
 * shows at chosen points across the middle row of the rendered container. The fixture sets up the
 * session, the back camera and a 320×427 aspect-fill layer. useCamera swaps cameras and stripeAt
 * refreshes the layer, renders it and classifies a pixel.
 */
#include "Platform/UI/CaptureVideoPreviewLayer.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Window.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

using namespace platform;

namespace {

// Four upright stripes, left to right: red, green, blue, white.
constexpr const char* StripesScript = R"(
import sys
from PIL import Image, ImageDraw
image = Image.new('RGB', (300, 400))
draw = ImageDraw.Draw(image)
for index, colour in enumerate([(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]):
    draw.rectangle([index * 75, 0, index * 75 + 74, 399], fill=colour)
image.save(sys.argv[1], quality=95)
)";

// The constructor's order matters: the picture file must exist before the feed uses it, and the
// camera must be added before the session starts.
class PreviewLayerTest : public HomeTest {
protected:
    PreviewLayerTest()
    {
        const auto file = scratch / "stripes.jpg";
        // EXPECT rather than ASSERT, because the fixture's constructor cannot return early through
        // ASSERT.
        EXPECT_TRUE(pelmo::test::runPython(StripesScript, { file.string() }));
        EXPECT_TRUE(CameraFeed::shared().useFiles({ file }));
        useCamera(CaptureDevicePosition::Back);
        session->startRunning();
        layer->setFrame({ { 0, 0 }, { 320, 427 } });
        layer->setVideoGravity(LayerVideoGravity::ResizeAspectFill);
        container->addSubview(layer);
    }
    void useCamera(CaptureDevicePosition position)
    {
        // Iterates over a copy of the input list, since removeInput changes the session's own
        // list.
        for (const auto& input : std::vector(session->inputs()))
            session->removeInput(input);
        for (const auto& camera : CaptureDevice::devicesWithMediaType(CaptureMediaType::Video)) {
            // Adds every video device at the requested position.
            if (camera->position() == position)
                ASSERT_TRUE(session->addInput(CaptureDeviceInput::deviceInputWithDevice(camera, nullptr)));
        }
    }
    // Which stripe the screen shows at x, halfway down.
    char stripeAt(int x)
    {
        // Refreshing first makes the render use the latest camera picture.
        layer->refresh();
        auto image = Compositor::renderView(*container, 1.0);
        // Row 213 is about half way down the 427-point render, and each pixel takes 4 bytes.
        const std::uint8_t* pixel = image->pixels().row(213) + x * 4;
        const bool red = pixel[0] > 128, green = pixel[1] > 128, blue = pixel[2] > 128;
        // A channel above 128 counts as on; all three on reads as white, and no channel on reads
        // as '?'.
        return red && green && blue ? 'W' : red ? 'R' : green ? 'G' : blue ? 'B' : '?';
    }

    pelmo::test::ScratchFolder scratch;
    std::shared_ptr<CaptureSession> session = CaptureSession::create();
    std::shared_ptr<CaptureVideoPreviewLayer> layer = CaptureVideoPreviewLayer::layerWithSession(session);
    std::shared_ptr<View> container = View::create({ { 0, 0 }, { 320, 427 } });
};

TEST_F(PreviewLayerTest, TheCompositorDrawsTheCameraFilledMirroredForTheFrontCameraAndZoomed)
{
    // Aspect fill scales the 300×400 picture by max(320/300, 427/400) ≈ 1.0675. The stripes become
    // about 80 points wide, so x = 10, 100, 200 and 310 fall in successive stripes.
    EXPECT_EQ(std::string({ stripeAt(10), stripeAt(100), stripeAt(200), stripeAt(310) }), "RGBW");
    useCamera(CaptureDevicePosition::Front);
    EXPECT_TRUE(layer->isMirrored());
    // The front camera's picture is mirrored, so the stripe order reverses.
    EXPECT_EQ(std::string({ stripeAt(10), stripeAt(100), stripeAt(200), stripeAt(310) }), "WBGR");
    useCamera(CaptureDevicePosition::Back);
    // Doubling about the centre shows only the filled picture's 80 to 240 span. Screen x = 150
    // maps to 155, in the green stripe, and x = 170 maps to 165, in the blue one.
    layer->setAffineTransform(AffineTransform::scaling(2, 2));
    // Twice the size about the centre: the middle two stripes fill the screen.
    EXPECT_EQ(std::string({ stripeAt(10), stripeAt(150), stripeAt(170), stripeAt(310) }), "GGBB");
}

TEST_F(PreviewLayerTest, AStoppedSessionLeavesThePictureAsItWas)
{
    session->stopRunning();
    layer->refresh();
    // Stopped before any refresh has given it a picture, the layer has no contents.
    EXPECT_FALSE(layer->layer().contents());
}

TEST_F(PreviewLayerTest, ACameraThatWentAwayShowsNothingUntilItComesBack)
{
    EXPECT_EQ(stripeAt(10), 'R');
    Device::current().setCameraAvailable(false);
    layer->refresh();
    // The flag is saved so the camera can be restored before the check, leaving the device
    // available even if the check fails.
    const bool shown = layer->layer().contents().has_value();
    Device::current().setCameraAvailable(true);
    EXPECT_FALSE(shown);
    EXPECT_EQ(stripeAt(10), 'R');
}

// A screen recording grabs 25 times a second: it finds a new picture in nearly every frame only
// when the preview changes more often than that.
TEST_F(PreviewLayerTest, InAWindowThePreviewTakesThirtyNewPicturesASecond)
{
    VirtualClock clock;
    CameraFeed::shared().usePattern();
    auto window = Window::create({ 0, 0, 320, 480 });
    window->addSubview(layer);
    const PixelBuffer* shown = nullptr;
    int pictures = 0;
    // Sixty refreshes of 1/60 s make one second. A new picture is counted whenever the shown pixel
    // buffer's address changes, which should happen about 30 times.
    for (int refresh = 0; refresh < 60; ++refresh) {
        RunLoop::main().runFor(1.0 / 60);
        layer->displayIfNeeded();
        const PixelBuffer* now = layer->layer().contents()->sharedPixels().get();
        pictures += now != shown;
        shown = now;
    }
    EXPECT_GE(pictures, 29);
    EXPECT_LE(pictures, 31);
    // Taking the layer out of the window and resetting the main loop keeps its timers from running
    // in later tests.
    layer->removeFromSuperview();
    RunLoop::resetMain();
}

}
