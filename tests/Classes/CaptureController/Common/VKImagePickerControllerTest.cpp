/*
 * Tests the picker-based capture controller with a 90 x 120 camera pattern. A still taken through
 * the embedded system camera picker is handed on with its image and media type but no raw bytes.
 * Cancel reaches the delegate, tear-down stops a pending result, and video goes to the
 * controller's own recorder. Before each test the fixture builds a still picker in a 320 x 480
 * container and sets the recording delegate; picker() reads the controller's current embedded
 * picker, which is null after tear-down.
 */
#include "Classes/CaptureController/Common/VKImagePickerController.h"

#include "CaptureDeviceFixture.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/View.h"
#include "Support/MainLoop.h"

using namespace platform;

namespace {

class PickerDeviceTest : public testing::Test {
protected:
    PickerDeviceTest()
    {
        // The pattern is set before the picker is built, so the stills below are 90 x 120.
        CameraFeed::shared().usePattern({ 90, 120 });
        device->createImagePickerWithViewType(container, kUTTypeImage);
        device->setMMediaDelegate(delegate);
    }
    std::shared_ptr<ImagePickerController> picker() const { return device->mPickerController(); }

    TestHome home;
    std::shared_ptr<View> container = View::create({ { 0, 0 }, { 320, 480 } });
    std::shared_ptr<RecordingCaptureDelegate> delegate = std::make_shared<RecordingCaptureDelegate>();
    std::shared_ptr<VKImagePickerController> device = VKImagePickerController::sharedPickerController();
};

TEST_F(PickerDeviceTest, EmbedsACameraPickerForTheTypeAndHandsOnItsOwnResult)
{
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->sourceType(), ImagePickerSourceType::Camera);
    EXPECT_EQ(picker()->mediaTypes(), (std::vector<std::string> { std::string(kUTTypeImage) }));
    EXPECT_EQ(picker()->view()->superview(), container);

    // Each pass shows the controls and shoots. The controls are hidden during the shot and come
    // back only when video capture is available.
    for (bool videoAvailable : { true, false }) {
        SCOPED_TRACE(videoAvailable);
        Device::current().setVideoCaptureAvailable(videoAvailable);
        picker()->setShowsCameraControls(true);
        delegate->captures.clear();
        device->captureMediaWithStateInfo(VKCaptureStatePhoto, nullptr);
        EXPECT_FALSE(picker()->showsCameraControls());
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !delegate->captures.empty(); }));
        // Controls come back only where video could be taken.
        EXPECT_EQ(picker()->showsCameraControls(), videoAvailable);
        const auto& info = delegate->captures[0];
        const auto* image = mediaInfoValue<Image>(info, UIImagePickerControllerOriginalImage);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Size { 90, 120 }));
        // Unlike the session controller's result, the picker's carries no original JPEG bytes.
        EXPECT_EQ(info.count(UIImagePickerControllerOriginalImageData), 0u);
        EXPECT_EQ(*mediaInfoValue<std::string>(info, ImagePickerMediaTypeKey), kUTTypeImage);
    }

    // Cancelling the embedded picker reaches the delegate as one cancel on a later turn of the
    // main loop.
    picker()->cancel();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return delegate->cancels == 1; }));
}

TEST_F(PickerDeviceTest, TearDownRemovesThePickerAndNoLateResultArrives)
{
    const auto embedded = picker();
    device->captureMediaWithStateInfo(VKCaptureStatePhoto, nullptr);
    // Tearing down right after the shot request removes the picker's view and drops its delegate,
    // so the pending shot delivers nothing within the 0.05 seconds run below.
    device->tearDown();
    EXPECT_FALSE(picker());
    EXPECT_TRUE(container->subviews().empty());
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(delegate->captures.empty());
    EXPECT_FALSE(embedded->delegate());
}

TEST_F(PickerDeviceTest, VideoGoesToTheOwnRecorderWhoseControlsReplaceThePickers)
{
    // Making the own recorder hides the picker's controls; removing it at the end brings them
    // back.
    device->createVideoRecorderController();
    const auto recorder = device->mVideoRecorderController();
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(picker()->showsCameraControls());
    const MediaCaptureInfo start { { std::string(SelectedFilterIndex), 2 },
        { std::string(VideoModel), VKVideo::initWithDuration(0) } };
    device->captureMediaWithStateInfo(VKCaptureStateStartVideo, &start);
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return recorder->isRecording(); }));
    EXPECT_EQ(recorder->mVideoFilter(), 2);
    // An audio session interruption stops frame extraction until the interruption ends.
    device->didReceiveAudioSessionInterruptionBegin();
    EXPECT_FALSE(recorder->isExtractingFrames());
    device->didReceiveAudioSessionInterruptionEnd();
    EXPECT_TRUE(recorder->isExtractingFrames());
    device->captureMediaWithStateInfo(VKCaptureStateStopVideo, nullptr);
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return !recorder->isRecording(); }));
    // The recording's threads end before the test does, so none outlives what it uses.
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return !recorder->isBusy(); }, 120));

    device->removeVideoRecorderController();
    EXPECT_FALSE(device->mVideoRecorderController());
    EXPECT_TRUE(picker()->showsCameraControls());
}

}
