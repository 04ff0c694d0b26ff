#include "Classes/Model/VKVideo.h"
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorder.h"
#include "Classes/VideoRecorder/InterfaceClasses/FirstFrameImage.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingFormat.h"
#include "Classes/VideoRecorder/InterfaceClasses/RecordingSaveHold.h"
#include "Classes/VideoRecorder/InterfaceClasses/TimeLapseSchedule.h"
#include "Classes/VideoRecorder/InterfaceClasses/VideoRecordingSession.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/Microphone.h"
#include "Platform/Media/TimeCode.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Display.h"
#include "Platform/UI/DisplayLink.h"
#include "Platform/UI/View.h"

#include "RecorderFixture.h"
#include "Support/ConsoleCapture.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace platform;

namespace {

TEST(RecordingFormatTest, SizesRatesAndConversionFollowResolutionOrientationAndDevice)
{
    struct Case {
        int resolution;
        int orientation;
        bool capable;
        bool timeLapse;
        int frameWidth, frameHeight;
        bool rotated;
        int rate;
        int yields;
        bool readerMayConvert;
    };
    const Case cases[] = {
        { 0, 1, true, false, 160, 200, false, 25, 8, true },
        { 0, 1, false, false, 160, 200, false, 12, 8, true },
        { 0, 3, true, false, 200, 160, true, 25, 8, true },
        { 0, 4, false, false, 200, 160, true, 12, 8, true },
        { 1, 2, true, false, 320, 400, false, 15, 10, false },
        { 1, 1, false, false, 320, 400, false, 9, 10, false },
        { 2, 3, true, false, 400, 320, true, 15, 10, false },
        { 1, 4, true, true, 400, 320, true, 10, 10, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.resolution << " " << c.orientation << " " << c.capable << " " << c.timeLapse);
        const auto format = RecordingFormat::forSettings(c.resolution, c.orientation, c.capable, c.timeLapse);
        EXPECT_EQ(format.frameWidth, c.frameWidth);
        EXPECT_EQ(format.frameHeight, c.frameHeight);
        EXPECT_EQ(format.regionWidth, c.rotated ? 400 : 320);
        EXPECT_EQ(format.isRotated, c.rotated);
        EXPECT_EQ(format.frameRate, c.rate);
        EXPECT_EQ(format.yieldRate, c.yields);
        EXPECT_EQ(format.readerMayConvert, c.readerMayConvert);
    }
}

TEST(TimeLapseScheduleTest, WholeSecondsOfSleepShareTheIntervalLessTheGrab)
{
    struct Case {
        double interval;
        std::int64_t grab;
        int sleeps;
        std::int64_t per;
    };
    const Case cases[] = {
        { 1.0, 20'000, 1, 980'000 },
        { 3.0, 0, 3, 1'000'000 },
        { 2.0, 100'000, 2, 950'000 },
        { 0.5, 10'000, 1, 490'000 },
        { 2.4, 0, 2, 1'200'000 },
        // Below half a second there is no whole second to split: one sleep, never none.
        { 0.2, 0, 1, 200'000 },
        // A grab slower than the interval leaves nothing to sleep.
        { 1.0, 1'500'000, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " " << c.grab);
        const auto schedule = TimeLapseSchedule::forInterval(c.interval, c.grab);
        EXPECT_EQ(schedule.sleeps, c.sleeps);
        EXPECT_EQ(schedule.perMicroseconds, c.per);
    }
}

// A grab whose pixel at (x, y) has blue x / 2, green y / 2 and red 7.
std::vector<std::uint8_t> coordinateGrab(int width, int height)
{
    std::vector<std::uint8_t> grab(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = grab.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x / 2);
            p[1] = static_cast<std::uint8_t>(y / 2);
            p[2] = 7;
            p[3] = 255;
        }
    return grab;
}

TEST(FirstFrameImageTest, MirrorFiltersFollowTheOrientationAndKeepColours)
{
    const auto grab = coordinateGrab(320, 480);
    struct Case {
        int filter;
        int orientation;
        int x, y;
        int fromX, fromY;
    };
    const Case cases[] = {
        { 7, 1, 0, 0, 319, 0 },
        { 7, 1, 300, 10, 19, 10 },
        { 7, 3, 10, 0, 10, 399 },
        { 8, 1, 100, 50, 100, 50 },
        { 8, 1, 300, 50, 19, 50 },
        { 8, 4, 100, 300, 100, 99 },
        { 8, 4, 100, 150, 100, 150 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter << " " << c.orientation << " " << c.x << "," << c.y);
        const auto image = FirstFrameImage::fromGrab(grab, 320, c.filter, c.orientation, false);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), 320);
        ASSERT_EQ(image->pixelHeight(), 400);
        const auto* p = image->pixels().row(c.y) + c.x * 4;
        EXPECT_EQ(p[0], 7);
        EXPECT_EQ(p[1], c.fromY / 2);
        EXPECT_EQ(p[2], c.fromX / 2);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(FirstFrameImageTest, OtherFiltersGoThroughThePixelFilterAtEitherScale)
{
    for (int scale : { 1, 2 }) {
        const auto grab = coordinateGrab(320 * scale, 480 * scale);
        const auto image = FirstFrameImage::fromGrab(grab, 320 * scale, 3, 1, scale == 2);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 320 * scale);
        EXPECT_EQ(image->pixelHeight(), 400 * scale);
        const int x = 100 * scale, y = 200 * scale;
        const auto expected = filterPixelToRGBA(7u << 16 | (y / 2) << 8 | (x / 2), 3);
        const auto* p = image->pixels().row(y) + x * 4;
        EXPECT_EQ((std::array<std::uint8_t, 4> { p[0], p[1], p[2], p[3] }), expected);
    }
    EXPECT_FALSE(FirstFrameImage::fromGrab(coordinateGrab(320, 100), 320, 0, 1, false));
}

class VKVideoRecorderControllerTest : public RecorderFixture { };

// From one time code to a later one, across the codes' wrap.
long millisecondsBetween(long earlier, long later)
{
    const long range = TimeCode::range;
    return ((later - earlier) % range + range) % range;
}

// Copies the silent movie aside before the merge replaces it, for as long as it lives.
class KeptSilentMovie {
public:
    explicit KeptSilentMovie(const std::filesystem::path& copy)
    {
        VideoRecordingSession::setBeforeMergeHook([copy](const std::filesystem::path& silent) {
            std::error_code error;
            std::filesystem::copy_file(silent, copy, std::filesystem::copy_options::overwrite_existing, error);
        });
    }
    ~KeptSilentMovie() { VideoRecordingSession::setBeforeMergeHook({}); }
    KeptSilentMovie(const KeptSilentMovie&) = delete;
    KeptSilentMovie& operator=(const KeptSilentMovie&) = delete;
};

TEST_F(VKVideoRecorderControllerTest, RecordsTheScreenAtThePartsSizeAndRateWithItsFirstFrameAndDuration)
{
    struct Case {
        int quality;
        int orientation;
        double scale;
        bool capable;
        int width, height;
        std::string rate;
    };
    const Case cases[] = {
        { 0, 1, 1.0, true, 160, 200, "25/1" },
        { 0, 3, 1.0, true, 200, 160, "25/1" },
        { 0, 1, 2.0, true, 160, 200, "25/1" },
        { 0, 4, 2.0, true, 200, 160, "25/1" },
        { 1, 1, 1.0, true, 320, 400, "15/1" },
        { 1, 3, 1.0, true, 400, 320, "15/1" },
        { 1, 1, 2.0, true, 320, 400, "15/1" },
        { 1, 4, 2.0, true, 400, 320, "15/1" },
        { 0, 1, 1.0, false, 160, 200, "12/1" },
        { 1, 3, 2.0, false, 400, 320, "9/1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " orientation " << c.orientation << " scale "
                                        << c.scale << " capable " << c.capable);
        const int completedBefore = savingCompleted;
        const auto video = startRecording({ c.quality, c.orientation, c.scale, c.capable });
        runFor(1.5);
        ASSERT_TRUE(stopAndWait());
        ASSERT_EQ(savingCompleted, completedBefore + 1);
        EXPECT_EQ(savedVideo, video);
        const auto facts = probe(video->getAbsouluteMediaPath());
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->codec, "mpeg4");
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
        EXPECT_EQ(facts->frameRate, c.rate);
        EXPECT_GT(facts->frames, 0);
        EXPECT_EQ(facts->keyFrames, facts->frames);
        EXPECT_FALSE(facts->hasAudio);
        // The frame clock holds the movie to the recording time: it ends at the last checkpoint
        // (a tenth of a second) before the stop, in whole frames.
        EXPECT_LE(facts->videoDuration, recordedSeconds() + 1e-6);
        EXPECT_GE(facts->videoDuration, recordedSeconds() - 0.1 - 1.0 / std::stod(c.rate) - 1e-6);
        // ffprobe prints microseconds.
        EXPECT_NEAR(video->getDuration(), facts->videoDuration, 1e-6);
        const auto stored = storedDuration(*video);
        ASSERT_TRUE(stored);
        EXPECT_NEAR(*stored, facts->videoDuration, 1e-6);
        const auto medium = Image::fromFile(video->getMediumImagePath());
        ASSERT_TRUE(medium);
        EXPECT_EQ(medium->pixelWidth(), static_cast<int>(320 * c.scale));
        EXPECT_EQ(medium->pixelHeight(), static_cast<int>(400 * c.scale));
    }
    EXPECT_EQ(delegate->failures, 0);
    EXPECT_FALSE(delegate->offMainThread);
    EXPECT_FALSE(savingCompletedOffMain);
}

TEST_F(VKVideoRecorderControllerTest, TimeLapseTakesAFrameAnIntervalAtTenFramesASecondWithoutSound)
{
    for (double interval : { 0.5, 1.0, 2.0 }) {
        SCOPED_TRACE(interval);
        const auto video = startRecording({ .audio = true, .timeLapse = true, .timeLapseInterval = interval });
        // A frame at the start and one after each of four intervals.
        runFor(interval * 4 + 0.2);
        ASSERT_TRUE(stopAndWait());
        const auto facts = probe(video->getAbsouluteMediaPath());
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->frameRate, "10/1");
        EXPECT_FALSE(facts->hasAudio);
        EXPECT_EQ(facts->frames, 5);
        // Each frame shows the screen composed at its grab, grabs an interval apart. A grab is
        // served by the display's next refresh, which may come at once or up to a refresh later,
        // depending on whether the main thread had composed the screen for that moment yet.
        const auto codes = timeCodes(video->getAbsouluteMediaPath());
        ASSERT_EQ(codes.size(), 5u);
        const auto refreshMilliseconds = 1000.0 * platform::DisplayLink::refreshInterval;
        for (std::size_t i = 1; i < codes.size(); ++i) {
            ASSERT_GE(codes[i - 1], 0);
            ASSERT_GE(codes[i], 0);
            EXPECT_NEAR(millisecondsBetween(codes[i - 1], codes[i]), interval * 1000, refreshMilliseconds + 1)
                << "frame " << i;
        }
    }
}

// An interval that no settings screen offers (from a settings file written elsewhere) records at
// the default second, rather than sleeping without end or not at all.
TEST_F(VKVideoRecorderControllerTest, ATimeLapseIntervalOutOfRangeRecordsAtTheDefault)
{
    for (double interval : { 1e12, std::nan(""), 0.0 }) {
        SCOPED_TRACE(interval);
        const auto video = startRecording({ .timeLapse = true, .timeLapseInterval = interval });
        runFor(2.2);
        ASSERT_TRUE(stopAndWait());
        const auto codes = timeCodes(video->getAbsouluteMediaPath());
        ASSERT_EQ(codes.size(), 3u);
        for (std::size_t i = 1; i < codes.size(); ++i)
            EXPECT_NEAR(
                millisecondsBetween(codes[i - 1], codes[i]), 1000, 1000.0 * platform::DisplayLink::refreshInterval + 1)
                << "frame " << i;
    }
}

TEST_F(VKVideoRecorderControllerTest, APauseIsLeftOutOfPictureAndSoundAndTheSoundIsMerged)
{
    Microphone::shared().useTone(440, 0.5);
    const auto silentCopy = home.root() / "silent.mov";
    const KeptSilentMovie keeper(silentCopy);
    const auto video = startRecording({ .audio = true });
    runFor(3.0);
    recorder->setIsVideoPausedNormally(true);
    recorder->pauseFrameExtraction();
    const auto pausedAt = TimeCode::millisecondsAt(Clock::now());
    runFor(2.0);
    const auto resumedAt = TimeCode::millisecondsAt(Clock::now());
    recorder->setIsVideoPausedNormally(false);
    recorder->resumeFrameExtraction();
    runFor(2.0);
    ASSERT_TRUE(stopAndWait());
    EXPECT_EQ(delegate->savingAudio, 1);
    EXPECT_EQ(savingCompleted, 1);
    EXPECT_FALSE(savingCompletedOffMain);

    const auto movie = video->getAbsouluteMediaPath();
    // The merge copies the picture: packet for packet, the encoded video.
    const auto videoPackets = [](const std::filesystem::path& path) {
        return pelmo::test::runProgram(
            { "ffmpeg", "-v", "error", "-i", path.string(), "-map", "0:v:0", "-c", "copy", "-f", "framemd5", "-" });
    };
    const auto silentPackets = videoPackets(silentCopy);
    ASSERT_TRUE(silentPackets);
    EXPECT_NE(silentPackets->find(", "), std::string::npos);
    EXPECT_EQ(videoPackets(movie), silentPackets);
    EXPECT_FALSE(std::filesystem::exists(movie.parent_path() / "newVideoPath.mov"));
    const auto facts = probe(movie);
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->hasAudio);
    // 5 s of the 7 s: the pause is left out of both. Both start at the first grab; the sound ends
    // at the stop, the picture at the last checkpoint before it, in whole frames.
    const double pauseSeconds = millisecondsBetween(pausedAt, resumedAt) / 1000.0;
    const double expected = recordedSeconds() - pauseSeconds;
    EXPECT_LE(facts->videoDuration, expected + 1e-6);
    EXPECT_GE(facts->videoDuration, expected - 0.1 - 1.0 / 25 - 1e-6);
    EXPECT_NEAR(facts->audioDuration, expected, 0.01);
    // No frame shows the screen as it was during the pause.
    for (const long code : timeCodes(movie)) {
        if (code < 0)
            continue;
        const long intoPause = millisecondsBetween(pausedAt, code);
        EXPECT_FALSE(intoPause > 0 && intoPause < millisecondsBetween(pausedAt, resumedAt)) << code;
    }

    // The movie's sound is the recorded file's, sample for sample.
    const auto caf = pelmo::test::readCaf(VKVideoRecorderController::getRecordingDirectory() / "sound.wav");
    ASSERT_TRUE(caf);
    const auto movieSound = pelmo::test::runProgram(
        { "ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:a:0", "-f", "s16le", "-" });
    ASSERT_TRUE(movieSound);
    ASSERT_EQ(movieSound->size(), caf->samples.size() * 2);
    EXPECT_EQ(std::memcmp(movieSound->data(), caf->samples.data(), movieSound->size()), 0);
}

// Calls its action at each composition of the window, which here only the recorder's grabs ask for.
class ComposedView : public View {
public:
    explicit ComposedView(std::function<void()> action)
        : View(Rect { 0, 0, 1, 1 })
        , action_(std::move(action))
    {
    }

    void displayIfNeeded() override
    {
        action_();
        setNeedsDisplay();
    }

private:
    std::function<void()> action_;
};

TEST_F(VKVideoRecorderControllerTest, APauseDuringTheFirstGrabPausesTheSoundWithThePicture)
{
    Microphone::shared().useTone(440, 0.5);
    // The pause must come with the very composition the first grab waits for. A present now makes
    // that grab wait a refresh, asleep on the clock, and only then does the pausing view go up: a
    // composition before the grab would pause a recording that never took its first frame.
    platform::Display::shared().present();
    const auto video = startRecording({ .audio = true, .waitForFirstFrame = false });
    ASSERT_TRUE(pelmo::test::runMainUntil([] { return Clock::sleepers().count >= 1; }));
    bool paused = false;
    window->addSubview(std::make_shared<ComposedView>([&] {
        if (paused || !recorder)
            return;
        paused = true;
        recorder->setIsVideoPausedNormally(true);
        recorder->pauseFrameExtraction();
    }));
    ASSERT_TRUE(runUntil(1.0, [&] { return paused && recorder->audioRecorder(); }));
    runFor(2.0);
    const auto resumedAt = Clock::now();
    recorder->setIsVideoPausedNormally(false);
    recorder->resumeFrameExtraction();
    runFor(1.5);
    ASSERT_TRUE(stopAndWait());
    const auto facts = probe(video->getAbsouluteMediaPath());
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->hasAudio);
    const double afterResume = Clock::seconds(delegate->stoppedAt - resumedAt);
    EXPECT_NEAR(facts->audioDuration, afterResume, 0.01);
}

TEST_F(VKVideoRecorderControllerTest, ADeniedMicrophoneRecordsASilentMovieAndSaysSo)
{
    const pelmo::test::ConsoleCapture console;
    Microphone::shared().setAccessGranted(false);
    const auto video = startRecording({ .audio = true });
    runFor(1.0);
    const bool stopped = stopAndWait();
    Microphone::shared().setAccessGranted(true);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(savingCompleted, 1);
    EXPECT_EQ(delegate->savingAudio, 0);
    const auto facts = probe(video->getAbsouluteMediaPath());
    ASSERT_TRUE(facts);
    EXPECT_GT(facts->frames, 0);
    EXPECT_FALSE(facts->hasAudio);
    EXPECT_NE(console.error().find("The microphone is not allowed; the video has no sound"), std::string::npos);
}

TEST_F(VKVideoRecorderControllerTest, AFailedMergeKeepsTheSilentMovie)
{
    Microphone::shared().useTone(440, 0.5);
    const auto video = startRecording({ .audio = true });
    // A folder where the merged movie would go makes the merge fail.
    std::filesystem::create_directories(video->getAbsouluteMediaPath().parent_path() / "newVideoPath.mov" / "x");
    runFor(1.5);
    ASSERT_TRUE(stopAndWait());
    EXPECT_EQ(savingCompleted, 1);
    const auto facts = probe(video->getAbsouluteMediaPath());
    ASSERT_TRUE(facts);
    EXPECT_GT(facts->frames, 0);
    EXPECT_FALSE(facts->hasAudio);
    EXPECT_GT(video->getDuration(), 0.0);
}

TEST_F(VKVideoRecorderControllerTest, FailuresLeaveNoMovieAndSayTheCaptureFailed)
{
    // Stopped before any frame: no window to grab.
    window->setHidden(true);
    Application::shared().setKeyWindow(nullptr);
    auto video = startRecording({ .audio = true, .waitForFirstFrame = false });
    ASSERT_TRUE(stopAndWait());
    EXPECT_EQ(delegate->failures, 1);
    EXPECT_FALSE(std::filesystem::exists(video->getAbsouluteMediaPath()));
    EXPECT_FALSE(recorder->firstFrameImage());

    // An encode that cannot write its movie.
    window->makeKeyAndVisible();
    video = startRecording({});
    const auto movie = video->getAbsouluteMediaPath();
    std::filesystem::create_directories(movie / "x");
    runFor(1.0);
    ASSERT_TRUE(stopAndWait());
    EXPECT_EQ(delegate->failures, 2);
    EXPECT_EQ(delegate->failureReasons,
        (std::vector<std::string> {
            "The recording stopped before its first frame.", "The video could not be written." }));
    EXPECT_EQ(savingCompleted, 0);
    EXPECT_EQ(delegate->invalidations, (std::vector<bool> { false, false }));
    EXPECT_FALSE(delegate->offMainThread);
}

TEST_F(VKVideoRecorderControllerTest, AMemoryWarningAsksForAStopThatReportsTheLimit)
{
    startRecording({});
    runFor(0.5);
    Application::shared().receiveMemoryWarning();
    EXPECT_EQ(delegate->lowMemoryStops, 1);
    ASSERT_TRUE(stopAndWait());
    EXPECT_EQ(delegate->invalidations, (std::vector<bool> { true }));
    Application::shared().receiveMemoryWarning();
    EXPECT_EQ(delegate->lowMemoryStops, 1);
}

TEST_F(VKVideoRecorderControllerTest, AnApplicationSwitchPausesAndResumesUnlessTheUserPaused)
{
    auto& application = Application::shared();
    application.launch();
    startRecording({});
    runFor(0.5);
    NotificationCenter::defaultCenter().post(Application::WillResignActiveNotification, &application);
    EXPECT_TRUE(recorder->pauseRecording());
    NotificationCenter::defaultCenter().post(Application::DidBecomeActiveNotification, &application);
    EXPECT_FALSE(recorder->pauseRecording());
    EXPECT_EQ(delegate->bottomBarStates, (std::vector<std::int32_t> { 3, 4 }));

    recorder->setIsVideoPausedNormally(true);
    recorder->pauseFrameExtraction();
    NotificationCenter::defaultCenter().post(Application::WillResignActiveNotification, &application);
    NotificationCenter::defaultCenter().post(Application::DidBecomeActiveNotification, &application);
    EXPECT_TRUE(recorder->pauseRecording());
    recorder->audioSessionInterruptionEnd();
    EXPECT_TRUE(recorder->pauseRecording());
    ASSERT_TRUE(stopAndWait());
    EXPECT_EQ(savingCompleted, 1);
}

TEST_F(VKVideoRecorderControllerTest, DroppingTheRecorderMidRecordingEndsTheRecording)
{
    startRecording({});
    runFor(0.5);
    std::weak_ptr<VKVideoRecorderController> gone = recorder;
    recorder.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return savingCompleted == 1; }, 60));
    EXPECT_TRUE(delegate->invalidations.empty());
}

// Whether the picture is red about the place (fractions of its width and height).
bool redAt(const Image& image, double x, double y)
{
    const auto* p = image.pixels().row(static_cast<int>(y * image.pixelHeight()))
        + static_cast<int>(x * image.pixelWidth()) * 4;
    return p[0] > 160 && p[1] < 90 && p[2] < 90;
}

TEST_F(VKVideoRecorderControllerTest, FirstFrameAndDurationOfAMovieFile)
{
    // A red square in the screen's top-left corner tells which way the frame is turned.
    auto marker = View::create({ 0, 0, 120, 120 });
    marker->setBackgroundColor(Color { 1, 0, 0, 1 });
    window->addSubview(marker);
    const auto video = startRecording({ .quality = 1, .orientation = 3 });
    runFor(1.0);
    ASSERT_TRUE(stopAndWait());
    const auto movie = video->getAbsouluteMediaPath();
    VKVideoRecorderController probeRecorder;
    EXPECT_EQ(probeRecorder.durationOfMovieAtPath(home.root() / "missing.mov"), -1.0);
    EXPECT_EQ(probeRecorder.durationOfMovieAtPath(VKVideoRecorderController::rgbFilePath()), -1.0);
    EXPECT_GT(probeRecorder.durationOfMovieAtPath(movie), 0.0);
    EXPECT_EQ(probeRecorder.durationOfMovieAtPath(movie), video->getDuration());
    // Recorded in landscape, the frame holds the screen turned a quarter counter-clockwise: the
    // marker at its bottom left. Turned back for a portrait handset the screen stands upright.
    struct Case {
        int orientation;
        int width, height;
        double markerX, markerY;
    };
    for (const Case& c : { Case { 1, 480, 639, 0.125, 0.1 }, Case { 2, 480, 639, 0.875, 0.9 },
             Case { 3, 639, 480, 0.1, 0.875 }, Case { 4, 639, 480, 0.9, 0.125 } }) {
        SCOPED_TRACE(c.orientation);
        const auto image = probeRecorder.getFirstFrameOfVideoFileWithOrientation(movie, c.orientation);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_TRUE(redAt(*image, c.markerX, c.markerY));
        EXPECT_FALSE(redAt(*image, 1 - c.markerX, 1 - c.markerY));
        EXPECT_FALSE(redAt(*image, 1 - c.markerX, c.markerY));
    }
    EXPECT_TRUE(std::filesystem::exists(home.documents() / "FirstFramePNG.png"));
    EXPECT_FALSE(probeRecorder.getFirstFrameOfVideoFileWithOrientation(home.root() / "missing.mov", 1));
}

}

// Held, the saving of a recording stops at the end of each stage, its screen up: after the encode
// ("Saving video"), then after the sound's merge ("Saving audio"); a step lets it go one stage on,
// and only the release lets it finish.
TEST_F(VKVideoRecorderControllerTest, AHeldSavingWaitsAtTheEndOfEachStage)
{
    struct ReleasedAtTheEnd {
        ~ReleasedAtTheEnd() { RecordingSaveHold::release(); }
    } released;
    Microphone::shared().useTone(440, 0.5);
    startRecording({ .audio = true });
    runFor(1.0);
    RecordingSaveHold::hold();
    recorder->stopRecording();
    ASSERT_TRUE(pelmo::test::runMainUntil([] { return RecordingSaveHold::waitingCount() == 1; }, 120.0));
    EXPECT_EQ(delegate->savingAudio, 0) << "the encode's end";
    EXPECT_EQ(savingCompleted, 0);

    RecordingSaveHold::step();
    ASSERT_TRUE(pelmo::test::runMainUntil(
        [&] { return delegate->savingAudio == 1 && RecordingSaveHold::waitingCount() == 1; }, 120.0));
    EXPECT_EQ(savingCompleted, 0) << "the merge's end";

    RecordingSaveHold::release();
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return savingCompleted == 1; }, 120.0));
    EXPECT_EQ(delegate->failures, 0);
}
