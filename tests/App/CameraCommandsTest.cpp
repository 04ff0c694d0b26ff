/*
 * Drives the simulator's camera, tilt and shake commands and checks what they set: the shared
 * camera feed's frames, the capture devices, the device orientation and the accelerometer. The
 * fixture tests run in this process against a fresh home and a scratch folder. The last test
 * instead runs the built pelmo program on a script and searches its printed output, so a held
 * camera can be watched across a tap and several waits.
 */
#include "App/Simulator.h"

#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Services/Accelerometer.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/View.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <fstream>
#include <sstream>

using namespace platform;

namespace {

class CameraCommandsTest : public HomeTest {
protected:
    bool run(const std::string& line) { return simulator.execute(line); }

    std::ostringstream out;
    Simulator simulator { out };
    pelmo::test::ScratchFolder scratch;
};

TEST_F(CameraCommandsTest, TheCamerasShowTheGivenFilesInTurnAndRefuseUnreadableOnes)
{
    const auto first = scratch / "first.jpg";
    const auto second = scratch / "second.jpg";
    // Two JPEGs that differ in colour and in orientation, so their bytes differ and each frame can
    // be matched to its file.
    ASSERT_TRUE(pelmo::test::runPython("import sys\nfrom PIL import Image\n"
                                       "Image.new('RGB', (40, 30), 'red').save(sys.argv[1])\n"
                                       "Image.new('RGB', (30, 40), 'blue').save(sys.argv[2])\n",
        { first.string(), second.string() }));
    EXPECT_TRUE(run("camera file " + first.string() + " " + second.string()));
    EXPECT_EQ(*CameraFeed::shared().nextFrame().jpeg, pelmo::test::readFileBytes(first));
    EXPECT_EQ(*CameraFeed::shared().nextFrame().jpeg, pelmo::test::readFileBytes(second));
    // The third frame is the first file again: the feed cycles through the given files in turn.
    EXPECT_EQ(*CameraFeed::shared().nextFrame().jpeg, pelmo::test::readFileBytes(first));

    EXPECT_FALSE(run("camera file " + (scratch / "missing.jpg").string()));
    // An unknown camera word is refused as well as a missing file.
    EXPECT_FALSE(run("camera sideways"));
    EXPECT_TRUE(run("camera pattern"));
    // The pattern replaces the files with generated frames of 960 by 1280.
    EXPECT_EQ(CameraFeed::shared().frameSize(), (Size { 960, 1280 }));
}

TEST_F(CameraCommandsTest, TheHandsetHasTheCamerasItIsToldOf)
{
    // The cases run in order on one handset, so each command sets the count rather than adding to
    // it: none, then both, then only the back.
    const std::pair<const char*, std::size_t> cases[] = { { "none", 0 }, { "both", 2 }, { "back", 1 } };
    for (const auto& [which, count] : cases) {
        SCOPED_TRACE(which);
        EXPECT_TRUE(run(std::string("camera ") + which));
        EXPECT_EQ(CaptureDevice::devicesWithMediaType(CaptureMediaType::Video).size(), count);
    }
}

TEST_F(CameraCommandsTest, TiltSetsTheReadingAndTheOrientationShakeJoltsItUntilStill)
{
    // In every case the component of largest size decides: -y portrait, +y upside down, -x
    // landscape left, +x landscape right, -z face up, +z face down.
    const std::pair<const char*, DeviceOrientation> cases[] = {
        { "tilt 0 -1 0", DeviceOrientation::Portrait },
        { "tilt 0.1 0.95 0.2", DeviceOrientation::PortraitUpsideDown },
        { "tilt -0.9 -0.3 0", DeviceOrientation::LandscapeLeft },
        { "tilt 1 0 0", DeviceOrientation::LandscapeRight },
        { "tilt 0 0.2 -0.98", DeviceOrientation::FaceUp },
        { "tilt 0 0 1", DeviceOrientation::FaceDown },
    };
    for (const auto& [line, orientation] : cases) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(run(line));
        EXPECT_EQ(Device::current().orientation(), orientation);
    }
    // The last tilt, 0 0 1, is the reading left in place.
    EXPECT_EQ(Accelerometer::sharedAccelerometer().currentReading().z, 1.0);
    // A value that is not a number and a reading with only two values are both refused.
    EXPECT_FALSE(run("tilt 0 x 1"));
    EXPECT_FALSE(run("tilt 0 1"));

    EXPECT_TRUE(run("shake"));
    EXPECT_TRUE(Accelerometer::sharedAccelerometer().isShaking());
    EXPECT_TRUE(run("still"));
    EXPECT_FALSE(Accelerometer::sharedAccelerometer().isShaking());
}

TEST_F(CameraCommandsTest, ASessionFailureNeedsASessionAndDropsIt)
{
    // Without a capture session there is nothing to fail, so the command is refused.
    EXPECT_FALSE(run("camera error"));
    auto device = VKAVFoundationController::sharedAVController();
    // Creating the image picker gives the shared controller a capture session, which the error
    // command then drops.
    device->createImagePickerWithViewType(View::create({ { 0, 0 }, { 320, 480 } }), kUTTypeImage);
    ASSERT_TRUE(device->mCaptureSession());
    EXPECT_TRUE(run("camera error"));
    EXPECT_FALSE(device->mCaptureSession());
}

}

namespace {

// A shot whose picture the camera keeps back leaves the shutter busy and the library empty, for as
// long as it takes; released, the picture arrives and the shutter takes taps again.
TEST(CameraCommandsSession, AHeldCameraKeepsAShotsPictureUntilReleased)
{
    pelmo::test::ScratchFolder folder;
    std::ofstream(folder / "session.txt")
        << "wait 1\ncamera hold\ntap Shutter\nwait 2\nlibrary\ntree\ncamera release\nwaitfor Shutter 120\nquit\n";
    // Runs the built program with its own home inside the scratch folder and the script above as
    // its input.
    auto output = pelmo::test::runProgram({ PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--script",
        (folder / "session.txt").string() });
    ASSERT_TRUE(output) << "the session failed";
    // Only the output before the release is checked, where the library must still hold no media
    // and the shutter stay disabled.
    const auto held = output->substr(0, output->find("> camera release"));
    EXPECT_NE(held.find(": 0 media"), std::string::npos) << held;
    EXPECT_NE(held.find("\"Shutter\" disabled"), std::string::npos) << held;
}

}
