/*
 * Tests the camera screen's video mode: movies handed over by the system camera, captures that
 * fail, and recordings made by the program's own recorder. The VideoCapture fixture launches the
 * camera and switches it to video mode, then reaches the capture controller, the video edit
 * screen, the library and ffprobe's view of the saved movie. Every check steps the main run loop
 * in bounded slices until a condition holds, so asynchronous saving has time to finish.
 * OwnRecording adds a watchdog-bounded loop. It also holds the save with RecordingSaveHold so that
 * each saving text can be seen before the next stage runs, and releases the hold before returning.
 */
#include "CameraScreenFixture.h"

#include "Classes/CaptureController/VKVideoCaptureController.h"
#include "Classes/CaptureController/VKVideoUIController.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingSaveHold.h"
#include "Classes/VideoRecorder/InterfaceClasses/VKVideoRecorderController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/Microphone.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Slider.h"
#include "Support/ExternalTools.h"

#include <functional>
#include <string>
#include <vector>

namespace {

namespace Key = VKSettingsKeys;
using platform::RunLoop;

class VideoCapture : public CameraScreenFixture {
protected:
    // SystemCameraMovie changes whether the player offers a duration on each run, so the
    // destructor restores that setting to true for later tests.
    ~VideoCapture() override { platform::MoviePlayerController::setOffersDuration(true); }

    // The single switchCameraMode call after launch takes the screen into video mode. The half
    // second lets the switch finish before video() is checked.
    void launchInVideoMode()
    {
        launch();
        camera->switchCameraMode(nullptr);
        RunLoop::main().runFor(0.5);
        ASSERT_TRUE(video());
    }

    // Null whenever the active media capture controller is not the video one, for example after
    // switching back out of video mode.
    std::shared_ptr<VKVideoCaptureController> video() const
    {
        return std::dynamic_pointer_cast<VKVideoCaptureController>(camera->mMediaCaptureController());
    }

    // Null when nothing is presented, when the presented controller is not a navigation
    // controller, or when its stack is empty. The edit screen is expected at the root of the
    // stack.
    std::shared_ptr<VKVideoEditController> videoScreen() const
    {
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(camera->modalViewController());
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return std::dynamic_pointer_cast<VKVideoEditController>(navigation->viewControllers().front());
    }

    // Polls in 0.05 second slices, so the screen's arrival is noticed within one slice; it fails
    // after the timeout, 60 seconds by default.
    void waitForVideoScreen(double timeout = 60.0) const
    {
        ASSERT_TRUE(pelmo::test::runMainUntil(
            [&] {
                RunLoop::main().runFor(0.05);
                return videoScreen() != nullptr;
            },
            timeout));
    }

    // Every media ID in the shared data source; the tests expect exactly one after a successful
    // save and none after a failure.
    static std::vector<VKDataSource::MediaID> library() { return VKDataSource::sharedDataSource()->getAll(); }

    static std::shared_ptr<VKVideo> videoRecord(VKDataSource::MediaID id)
    {
        return std::dynamic_pointer_cast<VKVideo>(VKDataSource::sharedDataSource()->getMediaforID(id));
    }

    // ffprobe prints the first video stream's duration as a bare number. A missing output yields
    // -1, which no positive stored duration can match.
    static double probedDuration(const std::filesystem::path& movie)
    {
        // The csv=p=0 writer drops the section name, so the output holds only the value, which
        // std::stod can read.
        const auto text = pelmo::test::runProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
            "stream=duration", "-of", "csv=p=0", movie.string() });
        return text ? std::stod(*text) : -1.0;
    }

    static std::vector<std::string> alertTitles()
    {
        std::vector<std::string> titles;
        for (const auto& alert : platform::AlertView::shownAlerts())
            titles.push_back(alert->title());
        return titles;
    }
};

// With the player's duration, or (older handsets) with the recorder's first frame and duration.
class SystemCameraMovie : public VideoCapture, public testing::WithParamInterface<bool> { };

TEST_P(SystemCameraMovie, LandsInTheLibraryWithItsLengthAndOpensTheVideoScreen)
{
    {
        // The parameter decides whether the player reports a duration; the fixture's destructor
        // puts it back to true.
        platform::MoviePlayerController::setOffersDuration(GetParam());
        platform::Device::current().setVideoCaptureAvailable(true);
        defaults().setBoolForKey(true, Key::ShowDefaultCamera);
        launchInVideoMode();
        // The first capturePhoto starts the recording. After 2.5 seconds the elapsed label shows
        // whole seconds, so it reads 00:02.
        camera->capturePhoto(nullptr);
        RunLoop::main().runFor(2.5);
        EXPECT_EQ(video()->mVideoUIController()->mTimeElapsedLabel()->text(), "00:02");
        // The second capturePhoto stops the recording, which sends the movie to be saved and then
        // opens the video screen.
        camera->capturePhoto(nullptr);
        waitForVideoScreen();

        const auto ids = library();
        ASSERT_EQ(ids.size(), 1U);
        auto record = videoRecord(ids.front());
        ASSERT_TRUE(record);
        EXPECT_EQ(videoScreen()->mActiveVideoId(), ids.front());
        EXPECT_EQ(videoScreen()->mRootNavigator(), 0);
        // Asking for the view loads it, and the display image is only set once the view is loaded.
        videoScreen()->view(); // loaded as it is shown
        EXPECT_TRUE(videoScreen()->mDisplayImage()->image());
        // The stored duration must agree with ffprobe's to within 0.01 seconds, whichever way it
        // was obtained.
        EXPECT_NEAR(record->getDuration(), probedDuration(record->getAbsouluteMediaPath()), 0.01);
        EXPECT_GT(record->getDuration(), 0.0);
        EXPECT_EQ(record->getOrientation(), 1);
        EXPECT_TRUE(platform::FileManager::fileExists(record->getMediumImagePath()));
        EXPECT_TRUE(alertTitles().empty());
    }
}

// Names the two runs WithDuration and WithoutDuration after the parameter.
INSTANTIATE_TEST_SUITE_P(Player, SystemCameraMovie, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "WithDuration" : "WithoutDuration"; });

TEST_F(VideoCapture, AnUnusableSystemCameraMovieFailsWithAnAlertAndLeavesNoRecord)
{
    platform::Device::current().setVideoCaptureAvailable(true);
    defaults().setBoolForKey(true, Key::ShowDefaultCamera);
    launchInVideoMode();
    const auto junk = home.root() / "junk.mov";
    // 4096 bytes all set to 0x5a form a file that exists but is no movie.
    ASSERT_TRUE(platform::FileManager::writeAtomically(junk, std::vector<std::uint8_t>(4096, 0x5a)));
    struct Case {
        const char* name;
        MediaCaptureInfo info;
        std::string message;
    };
    // Three failures: a capture error carried in the info, a file that cannot be read as a movie,
    // and a path with no file at all.
    const Case cases[] = {
        { "recording error", { { std::string(VideoRecordError), platform::CaptureError { "Test", 3, "Disk full" } } },
            "Disk full" },
        { "unreadable movie", { { std::string(UIImagePickerControllerMediaURL), junk } },
            "The recorded movie could not be read." },
        { "missing movie", { { std::string(UIImagePickerControllerMediaURL), home.root() / "none.mov" } },
            "The recorded movie could not be read." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record of shown alerts so that each case counts only its own alert.
        platform::AlertView::resetRecord();
        video()->didCaptureMediaWithInfo(c.info);
        const auto alerts = platform::AlertView::shownAlerts();
        ASSERT_EQ(alerts.size(), 1U);
        EXPECT_EQ(alerts[0]->title(), "Video Capture Failed");
        EXPECT_EQ(alerts[0]->message(), c.message);
        EXPECT_TRUE(library().empty());
        EXPECT_FALSE(camera->modalViewController());
        // After a failure, the option button being visible shows that the idle controls are back.
        EXPECT_FALSE(camera->mOptionButton()->isHidden()) << "the idle bar is back";
        // Dismissing the alert leaves nothing on screen for the next case.
        alerts[0]->dismissWithClickedButtonIndex(0, false);
    }
}

TEST_F(VideoCapture, AnOwnRecordingStartsWithARecordTheFilterAndThePausedSaveQueue)
{
    struct Case {
        double scale;
        bool front;
        std::int64_t selected;
        int recorded;
        platform::DeviceOrientation orientation;
        int stored;
    };
    // Each case gives the screen scale, the camera side, the filter tag to select, the filter the
    // recorder must get, the device orientation, and the orientation stored with the record. The
    // stored orientation is 1 in every case.
    const Case cases[] = {
        { 2.0, true, 0, 7, platform::DeviceOrientation::FaceUp, 1 },
        { 2.0, true, 7, 0, platform::DeviceOrientation::Portrait, 1 },
        { 2.0, false, 0, 0, platform::DeviceOrientation::PortraitUpsideDown, 1 },
        { 1.0, true, 0, 0, platform::DeviceOrientation::FaceDown, 1 },
        { 1.0, false, 8, 8, platform::DeviceOrientation::Portrait, 1 },
    };
    // Tagging is on with "beach" selected, so every new recording must carry exactly that tag.
    defaults().setBoolForKey(true, Key::TagState);
    defaults().setObjectForKey(
        platform::Value(platform::Value::Array { platform::Value(std::string("beach")) }), Key::SelectedTags);
    launchInVideoMode();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << (c.front ? " front " : " back ") << c.selected);
        platform::Device::current().setScreenScale(c.scale);
        platform::Device::current().setOrientation(c.orientation);
        // A tag of 0 is passed as deselected; any other value is passed as selected.
        video()->mVideoUIController()->filterTagSelectStatus(static_cast<std::int32_t>(c.selected), c.selected != 0);
        // Toggles the camera only when it faces the wrong way, since each toggle flips the side.
        if (c.front != (video()->cameraPosition() == platform::CaptureDevicePosition::Front))
            video()->cameraToggle();
        video()->captureMedia(VKCaptureStateStartVideo);
        // Starting a recording pauses the photo operation queue at once, before any run-loop turn.
        EXPECT_TRUE(VKBGOperations::sharedPhotoOperations()->isOperationQPaused());
        // One short turn lets the recorder create its recording and its library record.
        RunLoop::main().runFor(0.05);
        auto recorder = VKAVFoundationController::sharedAVController()->mVideoRecorderController();
        ASSERT_TRUE(recorder);
        EXPECT_EQ(recorder->mVideoFilter(), c.recorded);
        ASSERT_TRUE(recorder->recordingVideo());
        const auto id = recorder->recordingVideo()->mPrimaryId();
        EXPECT_EQ(videoRecord(id)->getOrientation(), c.stored);
        EXPECT_EQ(VKDataSource::sharedDataSource()->getAllTagsOfMedia(id), (std::vector<std::string> { "beach" }));
        // Leaving video mode drops the recorder with its recording; the next case starts afresh.
        camera->switchCameraMode(nullptr);
        RunLoop::main().runFor(0.5);
        camera->switchCameraMode(nullptr);
        RunLoop::main().runFor(0.5);
        VKBGOperations::sharedPhotoOperations()->resumeOperationQ();
        // The dropped recording's threads end before the test does, so none outlives what it uses.
        recorder->stopRecording();
        // Waits up to 120 seconds for the recorder's threads to finish after the stop.
        EXPECT_TRUE(pelmo::test::runMainUntil([&] { return !recorder->isBusy(); }, 120));
    }
}

}

namespace {

// Recordings by the program's own recorder, which grabs the screen on threads of its own on the
// virtual clock; the main loop moves it in small steps meanwhile.
class OwnRecording : public VideoCapture {
protected:
    // A watchdog only: a second of recording under the sanitizers on a machine loaded several
    // times over its cores has taken over a minute of real time.
    static constexpr double Watchdog = 180.0;

    // Advances the loop in 0.02 second slices until done() holds, failing after the watchdog.
    static void runUntil(const std::function<bool()>& done)
    {
        ASSERT_TRUE(pelmo::test::runMainUntil(
            [&] {
                RunLoop::main().runFor(0.02);
                return done();
            },
            Watchdog));
    }

    // The deadline is on the virtual clock, so the loop keeps turning until that clock reaches it,
    // however long that takes in real time.
    static void record(double seconds)
    {
        const auto until = platform::Clock::now() + platform::Clock::duration(seconds);
        runUntil([&] { return platform::Clock::now() >= until; });
    }

    // The saving texts shown until the video screen comes, each once in the order shown. While
    // the saving is held, it goes on a stage only once that stage's text has been seen, so that a
    // busy machine cannot run two stages within one turn of the loop.
    std::vector<std::string> savingTextsUntilTheVideoScreen(const std::shared_ptr<VKVideoUIController>& overlay)
    {
        std::vector<std::string> shown;
        std::size_t stepped = 0;
        // Appends the current saving image name only when the label is visible and the name
        // differs from the last one appended. It steps the hold only when exactly one stage is
        // waiting and a new text has been seen since the last step. For example, once
        // "SavingVideo.png" is recorded, stepped goes from 0 to 1 and one stage is let through.
        const auto look = [&] {
            const auto& label = overlay->mVideoSavingLabel();
            if (label && !label->isHidden() && (shown.empty() || shown.back() != overlay->savingImageName()))
                shown.push_back(overlay->savingImageName());
            if (RecordingSaveHold::isHeld() && RecordingSaveHold::waitingCount() == 1 && shown.size() > stepped) {
                stepped = shown.size();
                RecordingSaveHold::step();
            }
        };
        // Turn by turn, so that a text shown for one turn only is seen.
        look();
        EXPECT_TRUE(pelmo::test::runMainUntil(
            [&] {
                // A zero-length run performs a single turn, so no visible text is skipped between
                // looks.
                RunLoop::main().runFor(0.0);
                look();
                return videoScreen() != nullptr;
            },
            Watchdog));
        // Releasing lets any stage still waiting run, so nothing stays held after the helper
        // returns.
        RecordingSaveHold::release();
        return shown;
    }

    void expectOneVideoOnTheVideoScreen()
    {
        const auto ids = library();
        ASSERT_EQ(ids.size(), 1U);
        auto saved = videoRecord(ids.front());
        ASSERT_TRUE(saved);
        EXPECT_EQ(videoScreen()->mActiveVideoId(), ids.front());
        videoScreen()->view();
        EXPECT_TRUE(videoScreen()->mDisplayImage()->image());
        // A looser tolerance than for system camera movies, 0.05 seconds against ffprobe.
        EXPECT_NEAR(saved->getDuration(), probedDuration(saved->getAbsouluteMediaPath()), 0.05);
        EXPECT_GT(saved->getDuration(), 0.0);
        EXPECT_TRUE(platform::FileManager::fileExists(saved->getMediumImagePath()));
        // A finished save must have resumed the photo operation queue that recording paused.
        EXPECT_FALSE(VKBGOperations::sharedPhotoOperations()->isOperationQPaused());
    }

    std::string probedStreams(VKDataSource::MediaID id) const
    {
        // One line per stream, in the form codec_name,codec_type; an empty string when ffprobe
        // gives no output.
        const auto text = pelmo::test::runProgram({ "ffprobe", "-v", "error", "-show_entries",
            "stream=codec_type,codec_name", "-of", "csv=p=0", videoRecord(id)->getAbsouluteMediaPath().string() });
        return text.value_or("");
    }
};

TEST_F(OwnRecording, RecordPauseResumeAndStopSaveVideoThenSoundAndOpenTheVideoScreen)
{
    defaults().setBoolForKey(true, Key::ToggleAudioCaptureKey);
    // A 440 Hz tone at 0.3 gives the microphone something to record, so the movie should gain an
    // audio stream.
    platform::Microphone::shared().useTone(440, 0.3);
    launchInVideoMode();
    auto overlay = video()->mVideoUIController();
    camera->capturePhoto(nullptr);
    EXPECT_TRUE(VKBGOperations::sharedPhotoOperations()->isOperationQPaused());
    runUntil([&] { return overlay->mTimeElapsedLabel()->text() == "00:01"; });
    EXPECT_FALSE(overlay->mVideoRecordingTimeBar()->isHidden());
    // The zoom slider's frame while recording on the default screen.
    EXPECT_EQ(overlay->mZoomSlider()->frame(), (platform::Rect { 66, 438, 179, 31 }));

    // A call takes the audio: the recorder pauses until it gives it back.
    auto recorder = VKAVFoundationController::sharedAVController()->mVideoRecorderController();
    auto& center = platform::NotificationCenter::defaultCenter();
    // A posted interruption start makes pauseRecording() report true, and the matching end makes
    // it report false again.
    center.post("AudioSessionInterruptionBegin", nullptr);
    EXPECT_TRUE(recorder->pauseRecording());
    center.post("AudioSessionInterruptionEnd", nullptr);
    EXPECT_FALSE(recorder->pauseRecording());

    // The user's pause shows the pause message. The virtual second recorded while paused must not
    // count, since the label reaches only 00:02 after resuming.
    camera->pauseResumeVideoCapture(nullptr);
    EXPECT_FALSE(overlay->mVideoPauseMessage()->isHidden());
    record(1.0);
    camera->pauseResumeVideoCapture(nullptr);
    EXPECT_TRUE(overlay->mVideoPauseMessage()->isHidden());
    runUntil([&] { return overlay->mTimeElapsedLabel()->text() == "00:02"; });
    // Holding before the stop lets savingTextsUntilTheVideoScreen see each stage's text before the
    // next stage starts.
    RecordingSaveHold::hold();
    camera->stopVideoCapture(nullptr);

    EXPECT_EQ(
        savingTextsUntilTheVideoScreen(overlay), (std::vector<std::string> { "SavingVideo.png", "SavingAudio.png" }));
    expectOneVideoOnTheVideoScreen();
    const auto streams = probedStreams(library().front());
    // rfind at position 0 returns 0 only when the output starts with that line, so the first
    // stream must be mpeg4 video.
    EXPECT_EQ(streams.rfind("mpeg4,video\n", 0), 0U) << streams;
    EXPECT_NE(streams.find(",audio\n"), std::string::npos) << streams;
}

TEST_F(OwnRecording, AMemoryWarningStopsTheRecordingAndShowsTheFirstFrameWithTheLimit)
{
    launchInVideoMode();
    auto overlay = video()->mVideoUIController();
    camera->capturePhoto(nullptr);
    runUntil([&] { return overlay->mTimeElapsedLabel()->text() == "00:01"; });
    // The saving is held until the limit has been seen, however busy the machine.
    struct ReleasedAtTheEnd {
        ~ReleasedAtTheEnd() { RecordingSaveHold::release(); }
    } released;
    RecordingSaveHold::hold();
    platform::Application::shared().receiveMemoryWarning();
    // Turn by turn, so that the short time the limit shows is seen.
    bool limitShownWithFirstFrame = false;
    bool spinning = false;
    ASSERT_TRUE(pelmo::test::runMainUntil(
        [&] {
            RunLoop::main().runFor(0.0);
            const auto& label = overlay->mVideoSavingLabel();
            const auto& frame = overlay->mVideoOneFrameImage();
            // When the limit text appears, the test records whether the first frame is visible at
            // 320 by 400 and whether the indicator spins. It then releases the hold so the save
            // can finish.
            if (label && !label->isHidden() && overlay->savingImageName() == "MemoryLimit_Text.png") {
                limitShownWithFirstFrame = !frame->isHidden() && frame->image()
                    && frame->image()->size() == platform::Size { 320, 400 };
                spinning = overlay->mVideoSavingIndicator()->isAnimating();
                RecordingSaveHold::release();
            }
            return videoScreen() != nullptr;
        },
        Watchdog));
    EXPECT_TRUE(limitShownWithFirstFrame);
    EXPECT_TRUE(spinning);
    expectOneVideoOnTheVideoScreen();
}

// The camera was made on a double-scale screen; the recording grabs a single-scale one.
TEST_F(OwnRecording, ALandscapeRecordingHasTheLandscapeSizeAndStartsWithItsFirstGrab)
{
    defaults().setBoolForKey(false, Key::ToggleAudioCaptureKey);
    // The camera is built at scale 2 in landscape, and the scale then drops to 1 so that the
    // recording grabs a single-scale screen.
    platform::Device::current().setScreenScale(2.0);
    platform::Device::current().setOrientation(platform::DeviceOrientation::LandscapeLeft);
    launchInVideoMode();
    platform::Device::current().setScreenScale(1.0);
    auto overlay = video()->mVideoUIController();
    camera->capturePhoto(nullptr);
    runUntil([&] { return overlay->mTimeElapsedLabel()->text() == "00:01"; });
    camera->stopVideoCapture(nullptr);
    runUntil([&] { return videoScreen() != nullptr; });
    expectOneVideoOnTheVideoScreen();

    const auto saved = videoRecord(library().front());
    const auto movie = saved->getAbsouluteMediaPath().string();
    const auto size = pelmo::test::runProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "stream=width,height", "-of", "csv=p=0", movie });
    // The movie's first video stream must be 200 wide and 160 high.
    EXPECT_EQ(size.value_or(""), "200,160\n");
    // The movie's first frame is the first grab turned: its mean luma is the medium image's.
    const auto first = pelmo::test::runProgram(
        { "ffmpeg", "-v", "error", "-i", movie, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-" });
    ASSERT_TRUE(first);
    // A yuv420p frame holds a full luma plane plus two quarter-size chroma planes: 32000 + 2 ×
    // 8000 = 48000 bytes.
    ASSERT_EQ(first->size(), 200U * 160 * 3 / 2);
    double frameLuma = 0;
    // Only the first 200 × 160 bytes, the luma plane, are averaged.
    for (int at = 0; at < 200 * 160; ++at)
        frameLuma += static_cast<std::uint8_t>((*first)[at]);
    frameLuma /= 200 * 160;
    const auto medium = platform::Image::fromFile(saved->getMediumImagePath());
    ASSERT_TRUE(medium);
    const auto& pixels = medium->pixels();
    double grabLuma = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const std::uint8_t* p = pixels.row(y) + 4 * x;
            // Approximates BT.601 studio-range luma, taking bytes 0, 1 and 2 of each four-byte
            // pixel as red, green and blue. White gives (216 × 255) >> 8 + 16 = 231.
            grabLuma += ((64 * p[0] + 128 * p[1] + 24 * p[2]) >> 8) + 16;
        }
    }
    grabLuma /= pixels.width() * pixels.height();
    // The two means must lie within 6 luma steps of each other.
    EXPECT_NEAR(frameLuma, grabLuma, 6.0);
}

TEST_F(OwnRecording, TheBackgroundStopsTheRecordingFourFifthsOfASecondLater)
{
    launchInVideoMode();
    auto overlay = video()->mVideoUIController();
    camera->capturePhoto(nullptr);
    runUntil([&] { return overlay->mTimeElapsedLabel()->text() == "00:01"; });
    auto recorder = VKAVFoundationController::sharedAVController()->mVideoRecorderController();
    platform::Application::shared().enterBackground();
    // The recorder is still recording 0.7 seconds after backgrounding and has stopped by 0.9
    // seconds.
    RunLoop::main().runFor(0.7);
    EXPECT_TRUE(recorder->isRecording());
    RunLoop::main().runFor(0.2);
    EXPECT_FALSE(recorder->isRecording());
    runUntil([&] { return videoScreen() != nullptr; });
    // The app is returned to the foreground before the saved video is checked.
    platform::Application::shared().enterForeground();
    expectOneVideoOnTheVideoScreen();
}

}
