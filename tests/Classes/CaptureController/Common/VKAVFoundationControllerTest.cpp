/*
 * Exercises the session-based capture controller against the simulated platform: which cameras
 * exist and camera toggling; flash, torch, focus and exposure under a failing configuration lock;
 * session presets and the preview layer; stills and their orientation; recordings through the
 * session's movie output and through the controller's own recorder; recovery after a runtime
 * error; and the mapping of preview touches to sensor points. SessionDeviceTest gives each test a
 * fresh home, a 320 x 480 container and a delegate that records every message. Its prepare builds
 * the preview in that container and attaches the delegate. Results that arrive asynchronously are
 * awaited by turning the main loop with runMainUntil or RunLoop::runFor. SystemCameraRecordingTest
 * adds the ShowDefaultCamera setting, virtual time and a movie preview, and checks the written
 * movies with ffprobe.
 */
#include "Classes/CaptureController/Common/VKAVFoundationController.h"

#include "CaptureDeviceFixture.h"
#include "Classes/CaptureController/Common/PointOfInterest.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/VideoRecorder/FFmpeg/QuickTimeMovieWriter.h"
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"
#include "Platform/Media/CaptureStillImageOutput.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BackgroundTasks.h"
#include "Platform/UI/CaptureVideoPreviewLayer.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace platform;

namespace {

// Shared by the lock tests; its description is what they compare with the failures the delegate
// receives.
const CaptureError LockError { "Lock", 7, "The camera is in use" };

class SessionDeviceTest : public testing::Test {
protected:
    // Recordings through the session's movie output are written by the QuickTime writer for as
    // long as the fixture lives.
    SessionDeviceTest() { CaptureMovieFileOutput::setMovieWriterFactory(QuickTimeMovieWriter::create); }
    ~SessionDeviceTest() override
    {
        // The writer factory and the camera screen provider are process-wide, so both are reset to
        // empty here and neither carries over into the next test.
        CaptureMovieFileOutput::setMovieWriterFactory({});
        VKAVFoundationController::setCameraScreenProvider({});
    }

    // Defaults to stills; SystemCameraRecordingTest passes kUTTypeMovie. The preview is built
    // first, then the controller is handed the recording delegate.
    void prepare(std::string_view type = kUTTypeImage)
    {
        device->createImagePickerWithViewType(container, type);
        device->setMMediaDelegate(delegate);
    }
    // Returns the simulated camera at that position among the video devices, or null when the
    // handset has none there; the tests use it to read and rig the camera's own state.
    std::shared_ptr<CaptureDevice> camera(CaptureDevicePosition position)
    {
        for (const auto& candidate : CaptureDevice::devicesWithMediaType(CaptureMediaType::Video)) {
            if (candidate->position() == position)
                return candidate;
        }
        return nullptr;
    }
    void captureStill()
    {
        // Pictures and errors are counted together, so the wait also ends for a still that fails
        // with only an error.
        const auto before = delegate->captures.size() + delegate->errors.size();
        device->captureMediaWithStateInfo(VKCaptureStatePhoto, nullptr);
        ASSERT_TRUE(
            pelmo::test::runMainUntil([&] { return delegate->captures.size() + delegate->errors.size() > before; }));
    }

    // Declared first, so the home is built before the members below and destroyed after them.
    TestHome home;
    std::shared_ptr<View> container = View::create({ { 0, 0 }, { 320, 480 } });
    std::shared_ptr<RecordingCaptureDelegate> delegate = std::make_shared<RecordingCaptureDelegate>();
    // A shared instance; the camera test fetches it again after each simulated restart.
    std::shared_ptr<VKAVFoundationController> device = VKAVFoundationController::sharedAVController();
};

TEST_F(SessionDeviceTest, TheCamerasTheHandsetHasDecideToggleAndPosition)
{
    struct Case {
        // camera and front set what the handset has; multiple, toggles and afterToggle are what
        // the controller should then report, afterToggle being the position read after the toggle
        // call.
        bool camera;
        bool front;
        bool multiple;
        bool toggles;
        CaptureDevicePosition afterToggle;
    };
    // With no camera the toggle fails and the position is Unspecified; with only a back camera it
    // fails and stays Back; with both cameras it succeeds and moves to Front.
    const Case cases[] = {
        { false, false, false, false, CaptureDevicePosition::Unspecified },
        { true, false, false, false, CaptureDevicePosition::Back },
        { true, true, true, true, CaptureDevicePosition::Front },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera << " front " << c.front);
        // A restart gives a fresh state, so the shared controller is fetched anew below and sees
        // the new set of cameras.
        home.simulateRestart();
        Device::current().setCameraAvailable(c.camera);
        Device::current().setHasFrontCamera(c.front);
        device = VKAVFoundationController::sharedAVController();
        prepare();
        // The session runs even with no camera at all, and no case sends an error to the delegate.
        EXPECT_TRUE(device->mCaptureSession()->isRunning());
        EXPECT_EQ(device->hasMultipleCameras(), c.multiple);
        EXPECT_EQ(device->cameraToggle(), c.toggles);
        EXPECT_EQ(device->cameraPosition(), c.afterToggle);
        EXPECT_TRUE(delegate->errors.empty());
    }
    // Toggling again goes back to the back camera; its flash comes back with it.
    EXPECT_FALSE(device->hasFlash());
    EXPECT_TRUE(device->cameraToggle());
    EXPECT_EQ(device->cameraPosition(), CaptureDevicePosition::Back);
    EXPECT_TRUE(device->hasFlash());
}

TEST_F(SessionDeviceTest, AStillWithoutACameraReportsTheErrorInsteadOfAPicture)
{
    Device::current().setCameraAvailable(false);
    prepare();
    // captureStill waits for the error just as it would for a picture.
    captureStill();
    EXPECT_TRUE(delegate->captures.empty());
    ASSERT_EQ(delegate->errors.size(), 1u);
}

TEST_F(SessionDeviceTest, FlashAndTorchChangeOnlyWhereSupportedAndNotAlreadySet)
{
    // Without a torch, the torch request below must be ignored while the flash request takes
    // effect.
    Device::current().setHasTorch(false);
    prepare();
    const auto back = camera(CaptureDevicePosition::Back);
    EXPECT_TRUE(device->hasFlash());
    EXPECT_FALSE(device->hasTorch());
    device->setFlashMode(CaptureFlashMode::Auto);
    device->setTorchMode(CaptureTorchMode::On);
    EXPECT_EQ(back->flashMode(), CaptureFlashMode::Auto);
    EXPECT_EQ(back->torchMode(), CaptureTorchMode::Off);

    // Asking for what is there already, or for what the camera cannot do, never takes the lock.
    back->setLockFailure(LockError);
    device->setFlashMode(CaptureFlashMode::Auto);
    device->setTorchMode(CaptureTorchMode::On);
    EXPECT_TRUE(delegate->lockFailures.empty());
    EXPECT_FALSE(back->isLockedForConfiguration());
}

TEST_F(SessionDeviceTest, AFailedLockIsReportedAndLeavesTheSettingAsItWas)
{
    prepare();
    const auto back = camera(CaptureDevicePosition::Back);
    back->setLockFailure(LockError);
    // Each case makes one change and returns whether the camera kept its previous value, which for
    // focus and exposure is continuous autofocus and the centre point 0.5, 0.5.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        { "flash",
            [&] {
                device->setFlashMode(CaptureFlashMode::On);
                return back->flashMode() == CaptureFlashMode::Off;
            } },
        { "torch",
            [&] {
                device->setTorchMode(CaptureTorchMode::On);
                return back->torchMode() == CaptureTorchMode::Off;
            } },
        { "focus",
            [&] {
                device->focusAtPoint({ 0.2, 0.7 });
                return back->focusMode() == CaptureFocusMode::ContinuousAutoFocus
                    && back->focusPointOfInterest() == Point { 0.5, 0.5 };
            } },
        { "exposure",
            [&] {
                device->exposureAtPoint({ 0.2, 0.7 });
                return back->exposurePointOfInterest() == Point { 0.5, 0.5 };
            } },
    };
    for (const auto& [name, unchanged] : cases) {
        SCOPED_TRACE(name);
        // Cleared for each case, so every change is shown to report exactly one failure carrying
        // the rigged description.
        delegate->lockFailures.clear();
        EXPECT_TRUE(unchanged());
        ASSERT_EQ(delegate->lockFailures.size(), 1u);
        EXPECT_EQ(delegate->lockFailures[0].localizedDescription, LockError.localizedDescription);
    }

    // With the lock allowed again, a focus tap switches to one-shot AutoFocus at its point,
    // exposure goes to continuous auto exposure at its own point, and the lock is released
    // afterwards.
    back->setLockFailure(std::nullopt);
    device->focusAtPoint({ 0.2, 0.7 });
    device->exposureAtPoint({ 0.3, 0.6 });
    EXPECT_EQ(back->focusMode(), CaptureFocusMode::AutoFocus);
    EXPECT_EQ(back->focusPointOfInterest(), (Point { 0.2, 0.7 }));
    EXPECT_EQ(back->exposureMode(), CaptureExposureMode::ContinuousAutoExposure);
    EXPECT_EQ(back->exposurePointOfInterest(), (Point { 0.3, 0.6 }));
    EXPECT_FALSE(back->isLockedForConfiguration());
}

TEST_F(SessionDeviceTest, AToggleThatCannotMakeOrAddTheNewInputKeepsTheCurrentCamera)
{
    prepare();
    const auto input = device->videoInput();
    // Making the front camera's input fails, so the toggle answers false, the error reaches the
    // delegate and the back input stays.
    camera(CaptureDevicePosition::Front)->setInputFailure(CaptureError { "Input", 3, "The front camera is broken" });
    EXPECT_FALSE(device->cameraToggle());
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].localizedDescription, "The front camera is broken");
    EXPECT_EQ(device->videoInput(), input);

    // The session refusing the new input puts the old one back, and the toggle still answers YES.
    camera(CaptureDevicePosition::Front)->setInputFailure(std::nullopt);
    // Making the input now succeeds and only adding it to the session fails, which is why both the
    // controller and the session still read back the old input.
    device->mCaptureSession()->setRefusedDevice(camera(CaptureDevicePosition::Front));
    EXPECT_TRUE(device->cameraToggle());
    EXPECT_EQ(device->videoInput(), input);
    EXPECT_EQ(device->mCaptureSession()->videoInput(), input);
    EXPECT_EQ(device->cameraPosition(), CaptureDevicePosition::Back);
}

TEST_F(SessionDeviceTest, PreparationSetsThePresetOnlyWhenTheMediaTypeChangesItAndMovesThePreview)
{
    prepare(kUTTypeImage);
    const auto& session = device->mCaptureSession();
    EXPECT_EQ(session->sessionPreset(), CaptureSessionPreset::Photo);
    EXPECT_EQ(device->previewLayer()->superview(), container);
    // The preview keeps a 3:4 shape across the 320 width: 320 * 4 / 3 is about 427, shorter than
    // the 480-high container.
    EXPECT_EQ(device->previewLayer()->frame(), (Rect { { 0, 0 }, { 320, 427 } }));
    EXPECT_EQ(device->previewLayer()->videoGravity(), LayerVideoGravity::ResizeAspectFill);

    device->createImagePickerWithViewType(container, kUTTypeMovie);
    EXPECT_EQ(session->sessionPreset(), CaptureSessionPreset::High);
    // The count is taken once the preset is High, so asking for movie again must add no change.
    const int changes = session->presetChangeCount();
    device->createImagePickerWithViewType(container, kUTTypeMovie);
    EXPECT_EQ(session->presetChangeCount(), changes);
    device->createImagePickerWithViewType(container, kUTTypeImage);
    EXPECT_EQ(session->sessionPreset(), CaptureSessionPreset::Photo);

    // A second container reuses the same session and takes the preview layer away from the first.
    auto second = View::create({ { 0, 0 }, { 320, 480 } });
    device->createImagePickerWithViewType(second, kUTTypeImage);
    EXPECT_EQ(device->mCaptureSession(), session);
    EXPECT_EQ(device->previewLayer()->superview(), second);
    EXPECT_TRUE(container->subviews().empty());

    device->zoomMedia(AffineTransform::scaling(2, 2));
    // A 2x zoom doubles the preview frame: 320 x 427 becomes 640 x 854.
    EXPECT_EQ(device->previewLayer()->frame().size, (Size { 640, 854 }));
}

TEST_F(SessionDeviceTest, AStillHandsOverTheCameraJpegUnchangedOnTheMainThread)
{
    pelmo::test::ScratchFolder scratch;
    const auto file = scratch / "shot.jpg";
    // A 300 x 400 JPEG made with Pillow at quality 77 becomes the camera's frame; the capture must
    // hand over exactly its bytes and an image of that size.
    ASSERT_TRUE(pelmo::test::runPython(
        "import sys; from PIL import Image; Image.new('RGB', (300, 400), (200, 40, 90)).save(sys.argv[1], quality=77)",
        { file.string() }));
    ASSERT_TRUE(CameraFeed::shared().useFiles({ file }));
    prepare();
    captureStill();
    ASSERT_EQ(delegate->captures.size(), 1u);
    // The delegate notes whether every capture arrived on the main thread.
    EXPECT_TRUE(delegate->allOnMainThread);
    const auto& info = delegate->captures[0];
    const auto* bytes = mediaInfoValue<Data>(info, UIImagePickerControllerOriginalImageData);
    const auto* image = mediaInfoValue<Image>(info, UIImagePickerControllerOriginalImage);
    ASSERT_TRUE(bytes && image);
    EXPECT_EQ(*bytes, pelmo::test::readFileBytes(file));
    EXPECT_EQ(image->size(), (Size { 300, 400 }));

    // The built-in pattern moves, so two shots in a row differ.
    CameraFeed::shared().usePattern({ 120, 160 });
    // Captures 1 and 2 come from the pattern; capture 0 came from the file.
    captureStill();
    captureStill();
    ASSERT_EQ(delegate->captures.size(), 3u);
    EXPECT_NE(*mediaInfoValue<Data>(delegate->captures[1], UIImagePickerControllerOriginalImageData),
        *mediaInfoValue<Data>(delegate->captures[2], UIImagePickerControllerOriginalImageData));
}

TEST_F(SessionDeviceTest, OnlyAnUprightOrSidewaysHandsetTurnsTheStillConnection)
{
    CameraFeed::shared().usePattern({ 60, 80 });
    prepare();
    // The still output's first connection is kept, and its orientation is read after each shot.
    const auto connection = device->mCaptureStillImageOutput()->connections().front();
    // Each pair is the held orientation and the connection's orientation after the shot. The
    // landscape sides are swapped, while FaceUp, FaceDown and Unknown leave whatever the case
    // before them set, so the order of the cases matters.
    const std::pair<DeviceOrientation, CaptureVideoOrientation> cases[] = {
        { DeviceOrientation::LandscapeLeft, CaptureVideoOrientation::LandscapeRight },
        { DeviceOrientation::FaceUp, CaptureVideoOrientation::LandscapeRight },
        { DeviceOrientation::PortraitUpsideDown, CaptureVideoOrientation::PortraitUpsideDown },
        { DeviceOrientation::FaceDown, CaptureVideoOrientation::PortraitUpsideDown },
        { DeviceOrientation::Unknown, CaptureVideoOrientation::PortraitUpsideDown },
        { DeviceOrientation::LandscapeRight, CaptureVideoOrientation::LandscapeLeft },
        { DeviceOrientation::Portrait, CaptureVideoOrientation::Portrait },
    };
    for (const auto& [held, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(held));
        Device::current().setOrientation(held);
        captureStill();
        EXPECT_EQ(connection->videoOrientation(), expected);
    }
}

// Records through the session's movie output rather than the controller's own recorder, with a 240
// x 320 pattern so that the size of the written movie can be checked.
class SystemCameraRecordingTest : public SessionDeviceTest {
protected:
    SystemCameraRecordingTest()
    {
        UserDefaults::standard().setBoolForKey(true, VKSettingsKeys::ShowDefaultCamera);
        CameraFeed::shared().usePattern({ 240, 320 });
        prepare(kUTTypeMovie);
    }
    void finishRecording()
    {
        // A failed recording is also delivered as an info map, holding the error, so this wait
        // ends for it too.
        device->captureMediaWithStateInfo(VKCaptureStateStopVideo, nullptr);
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !delegate->captures.empty(); }));
    }

    // Keeps the test on virtual time while it lives, so the one-second ticks counted below follow
    // the runFor calls.
    VirtualClock clock;
    // The path the controller writes its movie to; the tests place a stale file or a link there.
    std::filesystem::path movie = VKAVFoundationController::movieFilePath();
};

TEST_F(SystemCameraRecordingTest, RecordsAMovieThatFfprobeReadsAndCountsWholeSeconds)
{
    {
        // A leftover file at the movie path must neither stop the recording nor end up in what
        // ffprobe reads.
        std::ofstream stale(movie);
        stale << "left from an earlier recording";
    }
    device->captureMediaWithStateInfo(VKCaptureStateStartVideo, nullptr);
    // Starting reports 0 at once and opens one background task, which must be closed again once
    // the recording is delivered.
    EXPECT_EQ(delegate->durations, (std::vector<std::uint32_t> { 0 }));
    EXPECT_EQ(BackgroundTasks::shared().runningTasks().size(), 1u);
    // 2.5 seconds hold ticks at 1 and 2, so the durations read 0, 1, 2.
    RunLoop::main().runFor(2.5);
    EXPECT_EQ(delegate->durations, (std::vector<std::uint32_t> { 0, 1, 2 }));
    finishRecording();

    ASSERT_EQ(delegate->captures.size(), 1u);
    const auto* url = mediaInfoValue<std::filesystem::path>(delegate->captures[0], UIImagePickerControllerMediaURL);
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, movie);
    EXPECT_EQ(delegate->captures[0].count(VideoRecordError), 0u);
    EXPECT_TRUE(BackgroundTasks::shared().runningTasks().empty());
    const auto probe = pelmo::test::runProgram({ "ffprobe", "-v", "error", "-show_entries",
        "format=format_name:stream=codec_type,width,height", "-of", "default=noprint_wrappers=1", movie.string() });
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->find("codec_type=video"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("width=240"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("height=320"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("format_name=mov"), std::string::npos) << *probe;
    const auto frames = pelmo::test::runProgram({ "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
        "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", movie.string() });
    ASSERT_TRUE(frames);
    // At least 30 frames are expected from the 2.5 seconds recorded.
    EXPECT_GE(std::stoi(*frames), 30);
}

TEST_F(SystemCameraRecordingTest, ARecordingStoppedBeforeTheFirstTickCountsNothing)
{
    device->captureMediaWithStateInfo(VKCaptureStateStartVideo, nullptr);
    // Half a second ends before the first one-second tick, so only the initial 0 is reported and
    // the count stays 0; the further 2 seconds show that the timer stopped with the recording.
    RunLoop::main().runFor(0.5);
    finishRecording();
    EXPECT_EQ(delegate->durations, (std::vector<std::uint32_t> { 0 }));
    EXPECT_EQ(device->mVideoDurationCount(), 0u);
    RunLoop::main().runFor(2.0);
    EXPECT_EQ(delegate->durations.size(), 1u);
}

TEST_F(SystemCameraRecordingTest, AFailureReachesTheControllerAsTheErrorAlone)
{
    pelmo::test::ScratchFolder scratch;
    // A file the recording must never overwrite; the second case points the movie path at it
    // through a link.
    const auto target = scratch / "someone-elses-file";
    pelmo::test::writeFileBytes(target, { 1, 2, 3 });
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "the output fails",
            [&] {
                device->mCaptureMovieFileOutput()->setRecordingFailure(CaptureError { "Disk", 28, "The disk is full" });
            } },
        { "a link takes the movie's place",
            [&] {
                device->mCaptureMovieFileOutput()->setRecordingFailure(std::nullopt);
                std::filesystem::remove(movie);
                // The movie path now names a link, so writing through it would reach the target
                // file.
                std::filesystem::create_symlink(target, movie);
            } },
    };
    for (const auto& [name, arrange] : cases) {
        SCOPED_TRACE(name);
        delegate->captures.clear();
        arrange();
        device->captureMediaWithStateInfo(VKCaptureStateStartVideo, nullptr);
        // 1.2 seconds lets a failure during recording be delivered on its own; the recording is
        // stopped only if nothing has arrived yet.
        RunLoop::main().runFor(1.2);
        if (delegate->captures.empty())
            finishRecording();
        ASSERT_EQ(delegate->captures.size(), 1u);
        // A failure is delivered as the error under VideoRecordError with no media URL, and it
        // still closes the background task.
        EXPECT_TRUE(mediaInfoValue<CaptureError>(delegate->captures[0], VideoRecordError));
        EXPECT_EQ(delegate->captures[0].count(UIImagePickerControllerMediaURL), 0u);
        EXPECT_TRUE(BackgroundTasks::shared().runningTasks().empty());
    }
    // The linked file keeps its three bytes, and the link itself is left in place.
    EXPECT_EQ(pelmo::test::readFileBytes(target), (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_TRUE(std::filesystem::is_symlink(movie));
}

TEST_F(SessionDeviceTest, TheOwnRecorderGetsTheFilterAtOnceAndItsWorkOnTheNextTurn)
{
    prepare(kUTTypeImage);
    device->createVideoRecorderController();
    const auto recorder = device->mVideoRecorderController();
    ASSERT_TRUE(recorder);
    // The controller's own recorder takes the delegate set in prepare.
    EXPECT_EQ(recorder->delegate(), delegate);

    // The start info carries filter index 3 and a fresh zero-length video model.
    MediaCaptureInfo start { { std::string(SelectedFilterIndex), 3 },
        { std::string(VideoModel), VKVideo::initWithDuration(0) } };
    device->captureMediaWithStateInfo(VKCaptureStateStartVideo, &start);
    // The filter is set during the call, but recording begins only once the main loop turns.
    EXPECT_EQ(recorder->mVideoFilter(), 3);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return recorder->isRecording(); }));

    device->captureMediaWithStateInfo(VKCaptureStatePauseVideo, nullptr);
    EXPECT_TRUE(recorder->isVideoPausedNormally());
    // Pausing stops frame extraction, which ends on a later turn of the loop; resuming starts it
    // again in the same way.
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return !recorder->isExtractingFrames(); }));
    device->captureMediaWithStateInfo(VKCaptureStateResumeVideo, nullptr);
    EXPECT_FALSE(recorder->isVideoPausedNormally());
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return recorder->isExtractingFrames(); }));

    // A stop still pending when the recorder is removed never reaches it.
    device->captureMediaWithStateInfo(VKCaptureStateStopVideo, nullptr);
    // Removing the recorder straight after the stop drops its delegate and the controller's hold
    // on it, so after a short run the recorder is still recording.
    device->removeVideoRecorderController();
    RunLoop::main().runFor(0.01);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_FALSE(device->mVideoRecorderController());
    EXPECT_FALSE(recorder->delegate());
    // The recording's threads end before the test does, so none outlives what it uses.
    recorder->stopRecording();
    // The longer limit of 120 gives the stop time to finish.
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return !recorder->isBusy(); }, 120));
}

// The camera screen as a runtime error sees it: it makes a new capture controller on appearing.
class RebuildingScreen : public ViewController {
public:
    // Called from viewWillAppear, so any test using the class must set it first; calling an empty
    // std::function throws.
    std::function<void()> onAppear;
    // Appearance callbacks in the order they came, so a test can check the disappear-then-appear
    // sequence.
    std::vector<std::string> calls;
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }
    void viewWillAppear(bool) override
    {
        calls.push_back("willAppear");
        onAppear();
    }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
};

TEST_F(SessionDeviceTest, ARuntimeErrorRebuildsTheSessionThroughTheVisibleCameraScreen)
{
    auto screen = std::make_shared<RebuildingScreen>();
    screen->onAppear = [&] { prepare(); };
    // The controller finds the camera screen through this provider; the fixture clears it
    // afterwards.
    VKAVFoundationController::setCameraScreenProvider([&] { return screen; });
    auto window = Window::create({ { 0, 0 }, { 320, 480 } });
    // The screen's view sits in a window and holds the container, which puts the screen in view
    // when the error comes.
    window->addSubview(screen->view());
    screen->view()->addSubview(container);
    prepare();
    const auto first = device->mCaptureSession();
    // Cleared so that only the calls caused by the error are compared.
    screen->calls.clear();

    // The error makes the screen disappear and appear again. Its onAppear calls prepare, giving a
    // new running session while the old one loses all its inputs and outputs; interaction is
    // turned back on, and no error reaches the delegate.
    first->postRuntimeError({ CaptureErrorDomain, -11819, "Media services were reset" });
    EXPECT_EQ(screen->calls, (std::vector<std::string> { "willDisappear", "didDisappear", "willAppear", "didAppear" }));
    ASSERT_TRUE(device->mCaptureSession());
    EXPECT_NE(device->mCaptureSession(), first);
    EXPECT_TRUE(device->mCaptureSession()->isRunning());
    EXPECT_TRUE(first->inputs().empty() && first->outputs().empty());
    EXPECT_FALSE(Application::shared().isIgnoringInteractionEvents());
    EXPECT_TRUE(delegate->errors.empty());
    // The new preview is the container's only subview, so the old preview was removed.
    ASSERT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(container->subviews()[0], device->previewLayer());

    // A late error of the dropped session, or one while the screen is out of view, shows nothing.
    first->postRuntimeError({ CaptureErrorDomain, -11819, "late" });
    // Still the four calls from before: the dropped session's error caused none.
    EXPECT_EQ(screen->calls.size(), 4u);
    screen->view()->removeFromSuperview();
    screen->calls.clear();
    // With the screen out of the window, the current session's error brings no appearance calls
    // and leaves the controller with no session.
    device->mCaptureSession()->postRuntimeError({ CaptureErrorDomain, -11819, "covered" });
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_FALSE(device->mCaptureSession());
}

// Its own camera coming back is all a session needs: its input, and a recording on it, stay.
TEST_F(SessionDeviceTest, ACameraComingBackToTheSessionThatHeldItStaysItsInput)
{
    prepare();
    const auto input = device->videoInput();
    // Every camera leaves and then both return, yet the session keeps the same input object
    // throughout.
    CaptureDevice::setHandsetCameras(CaptureDevice::HandsetCameras::None);
    EXPECT_EQ(device->mCaptureSession()->videoInput(), input);
    CaptureDevice::setHandsetCameras(CaptureDevice::HandsetCameras::Both);
    EXPECT_EQ(device->mCaptureSession()->videoInput(), input);
    EXPECT_EQ(device->videoInput(), input);
}

TEST_F(SessionDeviceTest, ATouchOnTheDevicesPreviewBecomesAPointOfTheSensor)
{
    CameraFeed::shared().usePattern({ 960, 1280 });
    prepare();
    // The preview (320 x 427) shows nearly the whole 4:3 sensor, which lies on its side: the
    // top of the screen is the sensor's left edge and the screen's left its bottom.
    const auto centre = convertToPointOfInterestFromViewCoordinates({ 160, 213.5 }, *device);
    EXPECT_NEAR(centre.x, 0.5, 1e-3);
    EXPECT_NEAR(centre.y, 0.5, 1e-3);
    const auto topLeft = convertToPointOfInterestFromViewCoordinates({ 0, 0 }, *device);
    EXPECT_NEAR(topLeft.x, 0.0, 1e-3);
    EXPECT_NEAR(topLeft.y, 1.0, 1e-3);
    // After toggling to the front camera the picture is mirrored, so the same corner gives y 0
    // instead of 1.
    ASSERT_TRUE(device->cameraToggle());
    const auto mirrored = convertToPointOfInterestFromViewCoordinates({ 0, 0 }, *device);
    EXPECT_NEAR(mirrored.y, 0.0, 1e-3);
}

}
