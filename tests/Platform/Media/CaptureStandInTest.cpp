#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Media/AudioPlayer.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/CaptureStillImageOutput.h"
#include "Platform/Services/Device.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/SoundFiles.h"
#include "Support/TestHome.h"
#include "Support/ThreadCount.h"

#include <atomic>

using namespace platform;

namespace {

class CaptureStandInTest : public HomeTest {
protected:
    pelmo::test::ScratchFolder scratch;
};

TEST_F(CaptureStandInTest, TheFeedTakesOnlyReadablePicturesAndEncodesWhatIsNotJpeg)
{
    const auto png = scratch / "frame.png";
    // A 40 by 30 solid green PNG, drawn by Python's imaging library rather than by the code under
    // test.
    ASSERT_TRUE(pelmo::test::runPython(
        "import sys; from PIL import Image; Image.new('RGB', (40, 30), (0, 200, 0)).save(sys.argv[1])",
        { png.string() }));
    const auto broken = scratch / "broken.jpg";
    pelmo::test::writeFileBytes(broken, { 0xFF, 0xD8, 0xFF, 0x00 });

    CameraFeed& feed = CameraFeed::shared();
    feed.usePattern({ 64, 48 });
    // One unreadable file fails the whole list, and the feed keeps the pattern it had, as
    // frameSize shows.
    EXPECT_FALSE(feed.useFiles({ png, broken }));
    EXPECT_FALSE(feed.useFiles({}));
    EXPECT_EQ(feed.frameSize(), (Size { 64, 48 }));

    ASSERT_TRUE(feed.useFiles({ png }));
    const CameraFrame frame = feed.nextFrame();
    // A PNG source comes back re-encoded as JPEG.
    ASSERT_TRUE(frame.jpeg);
    auto decoded = Image::fromData(*frame.jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (Size { 40, 30 }));
    // The centre pixel, at four bytes a pixel. The loose bounds allow for JPEG loss.
    const std::uint8_t* pixel = decoded->pixels().row(15) + 20 * 4;
    EXPECT_LT(pixel[0], 20);
    EXPECT_GT(pixel[1], 180);
}

TEST_F(CaptureStandInTest, ThePatternMovesFromFrameToFrameAndShrinksForThePreview)
{
    CameraFeed& feed = CameraFeed::shared();
    feed.usePattern({ 300, 400 });
    const CameraFrame first = feed.nextFrame();
    const CameraFrame second = feed.nextFrame();
    EXPECT_NE(first.number, second.number);
    ASSERT_TRUE(first.jpeg && second.jpeg);
    // Different frames of the pattern encode to different bytes, so the pattern moves.
    EXPECT_NE(*first.jpeg, *second.jpeg);

    // 300x400 fitting 150x150 scales by 0.375 to 112.5x150, which comes out here as 113x150.
    // Fitted frames carry no JPEG.
    const CameraFrame preview = feed.nextFrameFitting({ 150, 150 });
    EXPECT_FALSE(preview.jpeg);
    EXPECT_EQ(preview.image.pixelWidth(), 113);
    EXPECT_EQ(preview.image.pixelHeight(), 150);
    // Covering scales by the larger ratio, 0.5, to 150x200.
    const CameraFrame covering = feed.nextFrameCovering({ 150, 150 });
    EXPECT_EQ(covering.image.pixelWidth(), 150);
    EXPECT_EQ(covering.image.pixelHeight(), 200);
}

TEST_F(CaptureStandInTest, AStillCompletesOnAThreadOfItsOwnWithAFrameOrAnError)
{
    CameraFeed::shared().usePattern({ 32, 24 });
    auto session = CaptureSession::create();
    auto output = CaptureStillImageOutput::create();
    ASSERT_TRUE(session->addOutput(output));
    const auto camera = CaptureDevice::defaultDeviceWithMediaType(CaptureMediaType::Video);
    const auto connection = output->connections().front();

    // Only `done` is atomic. The callback stores it last, so once the test reads true, the other
    // fields are already set.
    struct Outcome {
        std::atomic<bool> done = false;
        bool hadFrame = false;
        bool hadError = false;
        bool onMainThread = true;
    };
    auto capture = [&](Outcome& outcome) {
        output->captureStillImageAsynchronouslyFromConnection(
            connection, [&outcome](const std::optional<CameraFrame>& frame, const std::optional<CaptureError>& error) {
                outcome.hadFrame = frame.has_value();
                outcome.hadError = error.has_value();
                outcome.onMainThread = Thread::isMainThread();
                outcome.done = true;
            });
        // Pumps the main loop until the callback has run, whichever thread runs it.
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return outcome.done.load(); }));
    };

    session->startRunning();
    Outcome withoutCamera;
    // No input has been added yet, so the capture fails.
    capture(withoutCamera);
    EXPECT_TRUE(withoutCamera.hadError && !withoutCamera.hadFrame);

    ASSERT_TRUE(session->addInput(CaptureDeviceInput::deviceInputWithDevice(camera, nullptr)));
    // With the camera attached but the session stopped, the result is still an error.
    session->stopRunning();
    Outcome stopped;
    capture(stopped);
    EXPECT_TRUE(stopped.hadError && !stopped.hadFrame);

    session->startRunning();
    Outcome running;
    capture(running);
    EXPECT_TRUE(running.hadFrame && !running.hadError);
    // A successful still is delivered off the main thread.
    EXPECT_FALSE(running.onMainThread);

    Device::current().setCameraAvailable(false);
    Outcome cameraGone;
    capture(cameraGone);
    // Restored at once, so later steps have a camera again.
    Device::current().setCameraAvailable(true);
    EXPECT_TRUE(cameraGone.hadError && !cameraGone.hadFrame) << "a camera that went away takes nothing";

    // A failure set on the output wins over a working camera until it is cleared.
    output->setCaptureFailure(CaptureError { "Test", 1, "injected" });
    Outcome injected;
    capture(injected);
    EXPECT_TRUE(injected.hadError && !injected.hadFrame);

    output->setCaptureFailure(std::nullopt);
    Outcome noThread;
    {
        // While new threads are refused, the capture still completes, with an error.
        pelmo::test::NoNewThreads refusing;
        capture(noThread);
    }
    EXPECT_TRUE(noThread.hadError && !noThread.hadFrame);
}

// Each camera the handset gains or loses is posted once, as it comes or goes.
TEST_F(CaptureStandInTest, CamerasPluggedInOrOutArePostedOneByOne)
{
    using Cameras = CaptureDevice::HandsetCameras;
    std::vector<std::string> heard;
    auto hear = [&](const char* what) {
        return [&heard, what](const Notification& notification) {
            // The notification's object is the device that came or went.
            const auto* camera = static_cast<const CaptureDevice*>(notification.object);
            heard.push_back(std::string(what) + " " + camera->localizedName());
        };
    };
    auto& center = NotificationCenter::defaultCenter();
    auto connected = center.addObserver(CaptureDevice::CaptureDeviceWasConnectedNotification, nullptr, hear("+"));
    auto disconnected = center.addObserver(CaptureDevice::CaptureDeviceWasDisconnectedNotification, nullptr, hear("-"));

    // Each row is a step from the previous row's cameras. The first row posts nothing, so the
    // handset starts with both. Where both cameras change, back is posted before front.
    const std::pair<Cameras, std::vector<std::string>> cases[] = {
        { Cameras::Both, {} },
        { Cameras::Back, { "- Front Camera" } },
        { Cameras::None, { "- Back Camera" } },
        { Cameras::None, {} },
        { Cameras::Both, { "+ Back Camera", "+ Front Camera" } },
        { Cameras::None, { "- Back Camera", "- Front Camera" } },
        { Cameras::Back, { "+ Back Camera" } },
    };
    for (const auto& [cameras, expected] : cases) {
        heard.clear();
        CaptureDevice::setHandsetCameras(cameras);
        EXPECT_EQ(heard, expected);
    }
}

TEST_F(CaptureStandInTest, ThePlayerRecordsWhatItPlayedAndPlaysForTheSoundsLength)
{
    VirtualClock clock;
    const auto tick = scratch / "tick.wav";
    pelmo::test::writeRampWav(tick, 8000); // half a second at 16 kHz
    EXPECT_FALSE(AudioPlayer::create(scratch / "missing.aiff"));
    auto player = AudioPlayer::create(tick);
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->duration(), 0.5, 1e-9);

    AudioPlayer::clearPlayed();
    player->setVolume(0.5f);
    // One extra loop plays the half-second sound twice, one second in all: it is still playing at
    // 0.9 s and done by 1.1 s.
    player->setNumberOfLoops(1);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    RunLoop::main().runFor(0.9);
    EXPECT_TRUE(player->isPlaying());
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    player->setNumberOfLoops(0);
    // A play that is stopped at once is still logged, as the second entry.
    player->play();
    player->stop();
    EXPECT_FALSE(player->isPlaying());

    const auto played = AudioPlayer::played();
    ASSERT_EQ(played.size(), 2u);
    // Only the file name is logged, not its folder.
    EXPECT_EQ(played[0].fileName, "tick.wav");
    EXPECT_EQ(played[0].volume, 0.5f);
    EXPECT_EQ(played[0].numberOfLoops, 1);
    EXPECT_EQ(played[1].numberOfLoops, 0);
}

TEST_F(CaptureStandInTest, TheSelfTimersSoundsAreInTheBundle)
{
    // Expected lengths of the bundled files, checked to within a millisecond.
    const std::pair<const char*, double> sounds[] = { { "tick", 0.04 }, { "tick_long", 0.25 } };
    for (const auto& [name, seconds] : sounds) {
        SCOPED_TRACE(name);
        auto player = AudioPlayer::create(Bundle::main().pathForResource(name, "aiff"));
        ASSERT_TRUE(player);
        EXPECT_NEAR(player->duration(), seconds, 0.001);
    }
}

}
