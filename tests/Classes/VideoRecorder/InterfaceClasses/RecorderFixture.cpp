/*
 * Runs a recorder under test inside an application whose window shows the current virtual time as
 * a time code, then reads back what the recorder wrote. The constructor builds that window and
 * counts "VideoSavingCompleted" notifications, and the delegate logs each callback and whether any
 * came off the main thread. A test calls startRecording, advances time with runFor or runUntil
 * (the producer counts as one sleeper), then calls stopAndWait. probe and timeCodes then inspect
 * the movie with ffprobe and ffmpeg, and storedDuration reads the duration stored in sqlite.
 */
#include "RecorderFixture.h"

#include "Classes/Model/Database/PhotoLibraryOpener.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/PixelBuffer.h"
#include "Platform/Media/CaptureError.h"
#include "Platform/Media/TimeCode.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"

#include <cmath>
#include <sstream>

using namespace platform;

namespace {

// Shows the time of each composition as a time code over a grey screen.
class TimeCodeView : public View {
public:
    using View::View;

    // Fills the whole buffer grey at device scale and stamps it with the current clock time, so
    // the frame shows when it was composed.
    void displayIfNeeded() override
    {
        const double scale = Screen::mainScreen().scale();
        const int width = static_cast<int>(bounds().size.width * scale);
        const int height = static_cast<int>(bounds().size.height * scale);
        auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBAPremultiplied);
        // Each row is width * 4 bytes of RGBA; at scale 2 a 320-point view is 640 pixels, so 2560
        // bytes per row.
        for (int y = 0; y < height; ++y)
            std::fill(pixels->row(y), pixels->row(y) + width * 4, std::uint8_t(128));
        TimeCode::draw(*pixels, TimeCode::millisecondsAt(Clock::now()));
        layer().setContents(Image(std::move(pixels), scale));
        // Marking the view dirty again makes every later composition redraw it with a new time
        // code.
        setNeedsDisplay();
    }
};

// The recorder's producer is the one thread that sleeps on the clock.
constexpr int producerThreads = 1;

// Splits "key=value" lines at the first '=', so "r_frame_rate=25/1" gives "25/1". Lines without
// '=' are skipped, and emplace keeps the first value when a key repeats.
std::map<std::string, std::string> keyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return values;
}

// Prints errors only and limits output to the given stream selector; options come next and the
// movie path last. The result is whatever runProgram returns.
std::optional<std::string> ffprobe(
    const std::filesystem::path& movie, const std::string& stream, const std::vector<std::string>& options)
{
    std::vector<std::string> arguments { "ffprobe", "-v", "error", "-select_streams", stream };
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(movie.string());
    return pelmo::test::runProgram(arguments);
}

}

void RecordingDelegate::didCaptureMediaWithInfo(const MediaCaptureInfo& info)
{
    // `|=` makes the flag sticky: one off-main callback keeps it set for the whole test.
    offMainThread |= !Thread::isMainThread();
    failures += static_cast<int>(info.count(std::string(VideoRecordError)));
    // A reason is recorded only where the error entry holds a CaptureError.
    if (const auto* error = platform::mediaInfoValue<platform::CaptureError>(info, VideoRecordError))
        failureReasons.push_back(error->localizedDescription);
}

void RecordingDelegate::recordingTimeElapsed(std::int32_t seconds)
{
    offMainThread |= !Thread::isMainThread();
    elapsed.push_back(seconds);
}

void RecordingDelegate::didInvalidateRecordingTimerWithMemoryLimit(bool memoryLimit)
{
    offMainThread |= !Thread::isMainThread();
    invalidations.push_back(memoryLimit);
    // recordedSeconds measures from startedAt to this time.
    stoppedAt = Clock::now();
}

// The TimeCodeView covers the whole 320x480 window, so every grab shows a time code. The observer
// captures `this`, and its token lives in keep_ until the destructor clears it.
RecorderFixture::RecorderFixture()
{
    Application::reset();
    window = Window::create({ 0, 0, 320, 480 });
    window->addSubview(std::make_shared<TimeCodeView>(Rect { 0, 0, 320, 480 }));
    window->makeKeyAndVisible();
    delegate = std::make_shared<RecordingDelegate>();
    auto token = std::make_shared<NotificationToken>(NotificationCenter::defaultCenter().addObserver(
        "VideoSavingCompleted", nullptr, [this](const Notification& note) {
            savingCompletedOffMain = savingCompletedOffMain || !Thread::isMainThread();
            // at() throws if "VideoModel" is missing, and any_cast throws if it holds another
            // type.
            savedVideo = std::any_cast<std::shared_ptr<VKVideo>>(note.userInfo.at("VideoModel"));
            ++savingCompleted;
        }));
    keep_.push_back(token);
}

// Stops a running recording while the fixture is still whole. It then drops the recorder and the
// observer, and resets scale, application and run loop for the next test.
RecorderFixture::~RecorderFixture()
{
    if (recorder && recorder->recordingStarted())
        stopAndWait();
    recorder.reset();
    keep_.clear();
    Device::current().setScreenScale(1.0);
    Application::reset();
    RunLoop::resetMain();
}

// Writes device and user-default settings before the recorder is created and started.
std::shared_ptr<VKVideo> RecorderFixture::startRecording(const Options& options)
{
    auto& device = Device::current();
    device.setScreenScale(options.scale);
    device.setVideoCaptureAvailable(options.videoCapable);
    auto& defaults = UserDefaults::standard();
    defaults.setIntegerForKey(options.quality, VKSettingsKeys::QualityKey);
    defaults.setBoolForKey(options.audio, VKSettingsKeys::ToggleAudioCaptureKey);
    defaults.setBoolForKey(options.timeLapse, VKSettingsKeys::TimeLapseVideoEnabledKey);
    defaults.setFloatForKey(static_cast<float>(options.timeLapseInterval), VKSettingsKeys::TimeLapseDurationKey);
    recorder = std::make_shared<VKVideoRecorderController>();
    recorder->setDelegate(delegate);
    recorder->setMVideoFilter(options.filter);
    auto video = VKDataSource::sharedDataSource()->createAndAddVideoWithDuration(0);
    video->setOrientation(options.orientation);
    recorder->startRecordingWithVKVideo(video);
    // The recording's time starts at the first grab, which comes with a refresh of the screen.
    if (options.waitForFirstFrame) {
        // Waits up to one virtual second, with the producer as the one sleeper, for the first
        // frame image.
        EXPECT_TRUE(pelmo::test::runMainWithSleepers(
            1.0, producerThreads, [&] { return recorder->firstFrameImage().has_value(); }));
    }
    // With waitForFirstFrame set this is the first frame's time; otherwise it is just after the
    // start call.
    startedAt = Clock::now();
    return video;
}

void RecorderFixture::runFor(double seconds)
{
    EXPECT_TRUE(pelmo::test::runMainWithSleepers(seconds, producerThreads));
}

bool RecorderFixture::runUntil(double seconds, const std::function<bool()>& until)
{
    // Checks `until` again after the loop, so the answer is true only if it still holds at the
    // end.
    return pelmo::test::runMainWithSleepers(seconds, producerThreads, until) && until();
}

double RecorderFixture::recordedSeconds() const
{
    // Meaningful only once an invalidation callback has set stoppedAt.
    return Clock::seconds(delegate->stoppedAt - startedAt);
}

bool RecorderFixture::stopAndWait()
{
    // Snapshots the counters so that only events after this stop end the wait, which lasts up to
    // 120 seconds.
    const int failuresBefore = delegate->failures;
    const int completedBefore = savingCompleted;
    recorder->stopRecording();
    return pelmo::test::runMainUntil(
        [&] { return delegate->failures > failuresBefore || savingCompleted > completedBefore; }, 120.0);
}

// Runs ffprobe three times: a stream summary (-count_frames decodes every frame to count it), one
// key_frame flag per frame, and the audio duration. Any missing output gives nullopt; a missing
// key reads as "" and parses to 0.
std::optional<MovieFacts> RecorderFixture::probe(const std::filesystem::path& movie)
{
    const auto video = ffprobe(movie, "v:0",
        { "-count_frames", "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames,duration",
            "-of", "default=nw=1" });
    const auto keys = ffprobe(movie, "v:0", { "-show_entries", "frame=key_frame", "-of", "csv=p=0" });
    const auto audio = ffprobe(movie, "a", { "-show_entries", "stream=duration", "-of", "default=nw=1" });
    if (!video || !keys || !audio)
        return std::nullopt;
    auto values = keyValues(*video);
    MovieFacts facts;
    facts.codec = values["codec_name"];
    facts.width = std::atoi(values["width"].c_str());
    facts.height = std::atoi(values["height"].c_str());
    facts.frameRate = values["r_frame_rate"];
    facts.frames = std::atoi(values["nb_read_frames"].c_str());
    facts.videoDuration = std::atof(values["duration"].c_str());
    std::istringstream lines(*keys);
    for (std::string line; std::getline(lines, line);)
        facts.keyFrames += line.rfind("1", 0) == 0;
    auto audioValues = keyValues(*audio);
    // Where the movie has no audio stream, the "a" query prints nothing, so no duration key
    // exists.
    facts.hasAudio = audioValues.count("duration") > 0;
    facts.audioDuration = std::atof(audioValues["duration"].c_str());
    return facts;
}

// Decodes the video to raw rgb24 and slices it into frames of width * height * 3 bytes; 160x200
// gives 96000 bytes. A trailing partial frame is ignored, and a probe or decode failure gives an
// empty list.
std::vector<long> RecorderFixture::timeCodes(const std::filesystem::path& movie)
{
    const auto facts = probe(movie);
    const auto raw = pelmo::test::runProgram(
        { "ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "rgb24", "-" });
    std::vector<long> codes;
    if (!facts || !raw)
        return codes;
    const std::size_t frameBytes = static_cast<std::size_t>(facts->width) * facts->height * 3;
    for (std::size_t at = 0; at + frameBytes <= raw->size(); at += frameBytes) {
        const auto code = TimeCode::read(reinterpret_cast<const std::uint8_t*>(raw->data()) + at, facts->width,
            facts->height, static_cast<std::size_t>(facts->width) * 3, 3);
        codes.push_back(code ? static_cast<long>(*code) : -1);
    }
    return codes;
}

// Asks the sqlite3 command line for the record's Duration; no output gives nullopt, otherwise atof
// parses the leading number.
std::optional<double> RecorderFixture::storedDuration(const VKVideo& video)
{
    const auto answer = pelmo::test::runProgram({ "sqlite3", PhotoLibraryOpener::databasePath().string(),
        "SELECT Duration FROM Photos WHERE ID = " + std::to_string(video.mPrimaryId()) + ";" });
    if (!answer || answer->empty())
        return std::nullopt;
    return std::atof(answer->c_str());
}
