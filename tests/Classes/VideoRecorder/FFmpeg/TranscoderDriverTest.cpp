/*
 * Runs the in-process transcoder on ffmpeg-style argument vectors and checks what it writes with
 * separate ffprobe, ffmpeg and Python runs. Recorder encodes take their frames from the shared
 * FrameQueue, which the fixtures fill and finish before each run; first-frame runs read movie
 * files and leave that queue alone. Other cases cover merging sound with video, scaler options,
 * copying or re-encoding audio, overwriting, usage and benchmark output, cancelling from another
 * thread, and logging. Every failure must return a status, set transcoderLastError and leave no
 * output.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorder.h"
#include "MovieFixtures.h"
#include "Support/ConsoleCapture.h"
#include "Support/ExternalTools.h"
#include "Support/SoundFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using movies::FlatFrame;

namespace {

// Each test gets its own scratch folder; path names a file inside it.
class TranscoderDriver : public testing::Test {
protected:
    pelmo::test::ScratchFolder folder_;

    std::filesystem::path path(const std::string& name) const { return folder_ / name; }
};

// Frames stamped by their repeat counts come out at a constant rate: a frame two intervals ahead
// fills the gap with copies of itself, one more than 1.1 intervals late is dropped.
TEST_F(TranscoderDriver, EncodesRecorderFramesIntoAConstantRateIntraMpeg4Movie)
{
    const auto movie = path("original.mov");
    // Positions (in intervals): 0, 1, 4, 5, 3, 4.
    ASSERT_EQ(
        movies::encodeFlatMovie(movie, 160, 200, 10, { { 30 }, { 60, 2 }, { 90 }, { 120, -3 }, { 150 }, { 180 } }), 0)
        << transcoderLastError();

    // Six frames at 10/1, whatever the repeat counts moved in time.
    const auto video = movies::probe(movie, "v:0", "codec_name,width,height,r_frame_rate,nb_frames,pix_fmt");
    EXPECT_EQ(video.at("codec_name"), "mpeg4");
    EXPECT_EQ(video.at("width"), "160");
    EXPECT_EQ(video.at("height"), "200");
    EXPECT_EQ(video.at("r_frame_rate"), "10/1");
    EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(video.at("nb_frames"), "6");
    EXPECT_EQ(movies::probe(movie, "", "format_name").at("format_name"), "mov,mp4,m4a,3gp,3g2,mj2");

    // Time stamps step by one 0.1 s interval, and every packet carries the key flag K, so each
    // frame is coded on its own.
    EXPECT_EQ(movies::probePackets(movie, "v:0", "pts_time,flags"),
        (std::vector<std::string> {
            "0.000000,K_", "0.100000,K_", "0.200000,K_", "0.300000,K_", "0.400000,K_", "0.500000,K_" }));
    const std::vector<int> lumas = movies::frameLumas(movie, 160, 200);
    // From the positions: 90 appears twice to fill a gap, and 150, placed back at position 3, is
    // dropped as late. The tolerance of 2 allows for lossy coding.
    const std::vector<int> expected { 30, 60, 90, 90, 120, 180 };
    ASSERT_EQ(lumas.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(lumas[i], expected[i], 2) << "frame " << i;
}

TEST_F(TranscoderDriver, RecordingStoppedBeforeItsFirstFrameStillEndsTheRun)
{
    const auto movie = path("original.mov");
    // With no frames, the finished queue ends the run at once and a movie file is still written.
    EXPECT_EQ(movies::encodeFlatMovie(movie, 160, 200, 12, {}), 0) << transcoderLastError();
    EXPECT_TRUE(std::filesystem::exists(movie));
}

TEST_F(TranscoderDriver, FirstFrameBecomesA639By480RgbPng)
{
    const auto ours = path("landscape.mov");
    // Our encode of two flat frames; only the first, with luma 200, should reach the PNG.
    ASSERT_EQ(movies::encodeFlatMovie(ours, 400, 320, 15, { { 200 }, { 40 } }), 0) << transcoderLastError();
    // Movies from the system camera or imports, with other codecs and a sound track.
    const auto h264 = path("camera.mov");
    const auto h263 = path("imported.3gp");
    ASSERT_TRUE(movies::ffmpeg({ "-f", "lavfi", "-i", "color=c=white:s=320x240:d=0.4", "-f", "lavfi", "-i",
        "sine=d=0.4", "-c:v", "libx264", "-c:a", "aac", h264.string() }));
    ASSERT_TRUE(
        movies::ffmpeg({ "-f", "lavfi", "-i", "color=c=white:s=352x288:d=0.4", "-c:v", "h263", h263.string() }));

    // White from lavfi's color source decodes to limited-range luma 235; our own frames keep the
    // luma they were given.
    for (const auto& [movie, luma] : { std::pair { ours, 200 }, { h264, 235 }, { h263, 235 } }) {
        SCOPED_TRACE(movie.filename().string());
        const auto png = path("FirstFramePNG.png");
        // Removed before each run, so a stale PNG cannot pass the checks.
        std::filesystem::remove(png);
        ASSERT_EQ(runTranscoder(transcoderFirstFrameArguments(movie.string(), png.string())), 0)
            << transcoderLastError();
        // Prints format, mode, size and frame count (1 when the image has no n_frames), then the
        // Rec. 601 luma of the pixel at (320, 240), near the middle of 639 x 480.
        const auto described = pelmo::test::runPython(
            "import sys; from PIL import Image\n"
            "i = Image.open(sys.argv[1]); print(i.format, i.mode, i.size[0], i.size[1], getattr(i, 'n_frames', 1))\n"
            "r, g, b = i.getpixel((320, 240)); print(round(0.299 * r + 0.587 * g + 0.114 * b))",
            { png.string() });
        ASSERT_TRUE(described);
        std::istringstream words(*described);
        std::string format, mode;
        int width = 0, height = 0, frames = 0, grey = 0;
        // Read in print order. The expected grey for luma 235 is (235 - 16) * 255 / 219 = 255; for
        // luma 200 it is 46920 / 219 = 214 in integer division.
        words >> format >> mode >> width >> height >> frames >> grey;
        EXPECT_EQ(format, "PNG");
        EXPECT_EQ(mode, "RGB");
        EXPECT_EQ(width, 639);
        EXPECT_EQ(height, 480);
        EXPECT_EQ(frames, 1);
        // Full-range RGB of the frame's limited-range luma.
        EXPECT_NEAR(grey, (luma - 16) * 255 / 219, 4);
    }
}

// Bicubic by default; a scaler option given by name changes how the frame is resized.
TEST_F(TranscoderDriver, ScalerOptionsChooseHowFramesAreResized)
{
    const auto checker = path("checker.mov");
    // Cells of 4 x 4 pixels alternate between 0 and 255 in all three channels, a black and white
    // checkerboard; the comma is escaped for the filter graph.
    const std::string cell = "'255*mod(floor(X/4)+floor(Y/4)\\,2)'";
    ASSERT_TRUE(movies::ffmpeg(
        { "-f", "lavfi", "-i", "color=c=black:s=320x240:d=0.2,geq=r=" + cell + ":g=" + cell + ":b=" + cell, "-c:v",
            "png", "-pix_fmt", "rgb24", checker.string() }));
    // Puts the scaler options before the first-frame arguments, runs them, and counts the distinct
    // pixel colours in the PNG; -1 when the Python run fails.
    const auto colours = [&](const std::vector<std::string>& options) {
        const auto png = path("frame.png");
        std::filesystem::remove(png);
        std::vector<std::string> arguments = options;
        const auto firstFrame = transcoderFirstFrameArguments(checker.string(), png.string());
        arguments.insert(arguments.end(), firstFrame.begin(), firstFrame.end());
        EXPECT_EQ(runTranscoder(arguments), 0) << transcoderLastError();
        const auto counted = pelmo::test::runPython(
            "import sys; from PIL import Image\nprint(len(set(Image.open(sys.argv[1]).getdata())))", { png.string() });
        return counted ? std::stoi(*counted) : -1;
    };
    // Nearest-neighbour resizing only copies pixels, so two colours remain; the default mixes
    // neighbours and makes greys.
    EXPECT_EQ(colours({ "-sws_flags", "neighbor" }), 2);
    EXPECT_GT(colours({}), 2);
    // An unknown flag name fails the run with status 1, and no output file is made.
    EXPECT_EQ(runTranscoder(
                  { "-sws_flags", "nosuchflag", "-i", checker.string(), "-s", "639x480", path("never.png").string() }),
        1);
    EXPECT_FALSE(std::filesystem::exists(path("never.png")));
}

// Only the recorder's input reads the ring: a movie's first frame taken during a recording leaves
// the recording's frames where they are.
TEST_F(TranscoderDriver, MoviesAreReadFromTheirFilesWhileARecordingRuns)
{
    const auto movie = path("imported.mov");
    ASSERT_EQ(movies::encodeFlatMovie(movie, 160, 200, 12, { { 120 } }), 0);
    FrameQueue& ring = FrameQueue::shared();
    // Three blank frames wait in the ring as they would during a recording.
    ring.reset({ { 160, 200, 160, 200, 0, false, false }, false, false, 2 });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ring.publish(ring.makeBuffer(), 0));

    EXPECT_EQ(runTranscoder(transcoderFirstFrameArguments(movie.string(), path("first.png").string())), 0)
        << transcoderLastError();
    // Nothing was consumed: the read position and the count of waiting frames are exactly as
    // published.
    EXPECT_EQ(ring.readIndex(), 0);
    EXPECT_EQ(ring.pendingCount(), 3);
    ring.finish();
}

TEST_F(TranscoderDriver, MergeCopiesTheSoundAndTheVideoUnchanged)
{
    const auto movie = path("original.mov");
    const auto sound = path("sound.wav");
    const auto merged = path("newVideoPath.mov");
    ASSERT_EQ(movies::encodeFlatMovie(movie, 160, 200, 12, { { 50 }, { 100 }, { 150 }, { 200 } }), 0);
    // The sound recorder's file: 16 kHz mono 16-bit PCM in CAF.
    auto writer = platform::AudioFileWriter::createCAF(
        sound, AudioRecorder::setupAudioFormat(platform::AudioStreamFormat::kLinearPCM));
    ASSERT_TRUE(writer);
    // 8000 samples at 16000 Hz make half a second of sound.
    std::vector<std::int16_t> samples(8000);
    for (int i = 0; i < 8000; ++i)
        samples[i] = pelmo::test::rampSample(i);
    ASSERT_TRUE(writer->writePackets(0, samples.data(), 16000, 8000));
    ASSERT_TRUE(writer->close());

    ASSERT_EQ(runTranscoder(transcoderMergeArguments(sound.string(), movie.string(), merged.string())), 0)
        << transcoderLastError();

    EXPECT_EQ(movies::probe(merged, "v:0", "codec_name").at("codec_name"), "mpeg4");
    const auto audio = movies::probe(merged, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(audio.at("codec_name"), "pcm_s16le");
    EXPECT_EQ(audio.at("sample_rate"), "16000");
    EXPECT_EQ(audio.at("channels"), "1");
    // Video packets match digest for digest, so the merge copied the stream rather than
    // re-encoding it.
    EXPECT_EQ(movies::packetDigests(merged, "v"), movies::packetDigests(movie, "v"));
    EXPECT_EQ(movies::decodedAudioDigest(merged), movies::decodedAudioDigest(sound));
    // The audio stream's duration equals the 8000 samples written, so none were lost or padded.
    EXPECT_EQ(movies::probe(merged, "a:0", "duration_ts").at("duration_ts"), "8000");
}

TEST_F(TranscoderDriver, EveryFailureReturnsAStatusAndLeavesNoOutput)
{
    const auto movie = path("good.mov");
    ASSERT_EQ(movies::encodeFlatMovie(movie, 160, 200, 12, { { 80 } }), 0);
    const auto existing = path("existing.png");
    // Three bytes that the run without -y must leave unchanged.
    pelmo::test::writeFileBytes(existing, { 1, 2, 3 });
    const auto corrupt = path("corrupt.mov");
    // 4096 copies of one byte, not a movie.
    pelmo::test::writeFileBytes(corrupt, std::vector<std::uint8_t>(4096, 0x5a));
    const auto truncated = path("truncated.mov");
    auto bytes = pelmo::test::readFileBytes(movie);
    // The first third of a good movie, cut off mid-file.
    bytes.resize(bytes.size() / 3);
    pelmo::test::writeFileBytes(truncated, bytes);
    const auto text = path("notes.txt");
    pelmo::test::writeFileBytes(text, { 'h', 'i' });
    const auto out = path("out.png").string();

    struct Case {
        const char* why;
        std::vector<std::string> arguments;
    };
    // Each case must fail on its own: a bad option, a bad input, a refused format or protocol, or
    // an output that cannot be made.
    const Case cases[] = {
        { "existing output", { "-i", movie.string(), "-vframes", "1", existing.string() } },
        { "missing input", { "-i", path("missing.mov").string(), out } },
        { "corrupt movie", { "-i", corrupt.string(), out } },
        { "truncated movie", { "-i", truncated.string(), out } },
        { "format off the whitelist", { "-i", text.string(), out } },
        { "network protocol", { "-i", "http://127.0.0.1:9/a.mov", out } },
        { "unknown option", { "-nosuchoption", "1", "-i", movie.string(), out } },
        { "unsupported option", { "-itsoffset", "1", "-i", movie.string(), out } },
        { "missing argument", { "-i", movie.string(), out, "-r" } },
        { "bad frame size", { "-i", movie.string(), "-s", "wide", out } },
        { "no input", { out } },
        { "no output", { "-i", movie.string() } },
        { "unknown container", { "-i", movie.string(), path("out.nosuchformat").string() } },
        { "recorder frames of another size",
            { "-pix_fmt", "yuv420p", "-s", "320x400", "-i", movies::recorderInput(folder_.path()).string(), out } },
    };
    for (const Case& c : cases) {
        // The queue is refilled before each case, so the recorder-input case finds 160 x 200
        // frames that do not match the 320 x 400 it asks for.
        movies::queueFlatFrames(160, 200, { { 1 } });
        EXPECT_EQ(runTranscoder(c.arguments), 1) << c.why;
        EXPECT_FALSE(transcoderLastError().empty()) << c.why;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.why;
    }
    EXPECT_EQ(pelmo::test::readFileBytes(existing), (std::vector<std::uint8_t> { 1, 2, 3 }));
    // A name starting with '.' would be a hidden working file left behind; none may remain.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();

    // The process lives on and the next run works.
    EXPECT_EQ(runTranscoder(transcoderFirstFrameArguments(movie.string(), out)), 0) << transcoderLastError();
}

TEST_F(TranscoderDriver, AudioIsCopiedOrEncoded)
{
    const auto sound = path("sound.caf");
    // A 0.2 s, 16 kHz sine stored as PCM in CAF.
    ASSERT_TRUE(movies::ffmpeg({ "-f", "lavfi", "-i", "sine=r=16000:d=0.2", "-c:a", "pcm_s16le", sound.string() }));
    // Without an audio codec option, the .mov output gets AAC.
    EXPECT_EQ(runTranscoder({ "-i", sound.string(), path("re-encoded.mov").string() }), 0) << transcoderLastError();
    EXPECT_EQ(movies::probe(path("re-encoded.mov"), "a:0", "codec_name").at("codec_name"), "aac");
    // -acodec copy keeps the PCM samples, so their decoded digests match the source's.
    EXPECT_EQ(runTranscoder({ "-acodec", "copy", "-i", sound.string(), path("copied.mov").string() }), 0)
        << transcoderLastError();
    EXPECT_EQ(movies::decodedAudioDigest(path("copied.mov")), movies::decodedAudioDigest(sound));
}

TEST_F(TranscoderDriver, ExistingOutputIsReplacedOnlyWhenAskedTo)
{
    const auto movie = path("movie.mov");
    ASSERT_EQ(movies::encodeFlatMovie(movie, 160, 200, 12, { { 80 } }), 0);
    const auto png = path("frame.png");
    // One byte, far smaller than any PNG the run would write.
    pelmo::test::writeFileBytes(png, { 9 });
    // Without -y the run refuses the existing file and returns 1.
    EXPECT_EQ(runTranscoder({ "-i", movie.string(), "-vframes", "1", png.string() }), 1);
    EXPECT_EQ(runTranscoder({ "-y", "-i", movie.string(), "-vframes", "1", png.string() }), 0);
    // More than 100 bytes shows that a real PNG replaced the one-byte file.
    EXPECT_GT(std::filesystem::file_size(png), 100u);
}

TEST_F(TranscoderDriver, EmptyVectorPrintsTheUsageAndFails)
{
    pelmo::test::ConsoleCapture console;
    // argc of 1 with a null argv[0]: no options at all.
    char* slots[] = { nullptr };
    EXPECT_EQ(runTranscoder(1, slots), 1);
    EXPECT_EQ(console.output(),
        "Hyper fast Audio and Video encoder\n"
        "usage: ffmpeg [options] [[infile options] -i infile]... {[outfile options] "
        "outfile}...\n\n");
    EXPECT_EQ(console.error(), "") << "silent unless asked to log";
}

TEST_F(TranscoderDriver, BenchmarkOptionPrintsTheProcessorTimeUsed)
{
    const auto movie = path("movie.mov");
    ASSERT_EQ(movies::encodeFlatMovie(movie, 160, 200, 12, { { 80 } }), 0);
    pelmo::test::ConsoleCapture console;
    // -benchmark makes the run print its user processor time on standard output.
    ASSERT_EQ(runTranscoder({ "-benchmark", "-i", movie.string(), "-vframes", "1", path("f.png").string() }), 0);
    const std::string printed = console.output();
    double seconds = -1;
    char unit = 0;
    EXPECT_EQ(std::sscanf(printed.c_str(), "bench: utime=%lf%c", &seconds, &unit), 2) << printed;
    EXPECT_EQ(unit, 's');
    EXPECT_GE(seconds, 0);
    // For "bench: utime=0.012s\n" the '.' is at index 14 and the size is 20: three digits, 's' and
    // the newline follow it.
    EXPECT_EQ(printed.size(), printed.find('.') + 6) << "three decimals, then \"s\\n\"";
}

TEST_F(TranscoderDriver, SuccessiveRunsInOneProcessBehaveAlike)
{
    std::vector<std::vector<std::string>> digests;
    // The same frames, rate and repeat counts twice in one process; equal digests show the second
    // run inherits nothing from the first.
    for (const char* name : { "first.mov", "second.mov" }) {
        ASSERT_EQ(
            movies::encodeFlatMovie(path(name), 160, 200, 25, { { 10 }, { 70, 1 }, { 130 }, { 190, -3 }, { 250 } }), 0);
        digests.push_back(movies::packetDigests(path(name), "v"));
    }
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_EQ(digests[0].size(), 4u);
}

TEST_F(TranscoderDriver, CancellingStopsARunWaitingForRecorderFrames)
{
    const auto movie = path("original.mov");
    // No frames are published, so the encode run waits on the ring until it is cancelled.
    FrameQueue::shared().reset({ { 160, 200, 160, 200, 0, false, false }, false, false, 2 });
    // -1 means the run is still going; atomic because the consumer thread writes it while this
    // thread polls it.
    std::atomic<int> status = -1;
    std::thread consumer([&] {
        status = runTranscoder(
            transcoderEncodeArguments(160, 200, 12, movies::recorderInput(folder_.path()), movie.string()));
    });
    // Cancel until the run has seen it: one that started after a cancellation is not affected.
    while (status < 0) {
        cancelTranscoder();
        std::this_thread::yield();
    }
    consumer.join();
    // A cancelled run returns 255, unlike the 1 of other failures, and no movie file remains.
    EXPECT_EQ(status, 255);
    EXPECT_FALSE(std::filesystem::exists(movie));
}

TEST_F(TranscoderDriver, LoggingGoesToTheConsoleOnlyWhenAskedFor)
{
    // Quiet from the start: nothing reaches standard error before any run, as each case here
    // runs in a process of its own.
    std::fflush(stderr);
    // stderr is flushed, then its descriptor is saved and pointed at a file to catch av_log's
    // output. The flush after the call pushes any buffered text into that file before the
    // descriptor is restored.
    const int savedError = dup(STDERR_FILENO);
    const auto caught = path("stderr.txt");
    const int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    av_log(nullptr, AV_LOG_ERROR, "an FFmpeg error\n");
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(file);
    // An empty file shows FFmpeg's logging is silent before any run.
    EXPECT_EQ(std::filesystem::file_size(caught), 0u);

    pelmo::test::ConsoleCapture console;
    const auto corrupt = path("corrupt.mov");
    pelmo::test::writeFileBytes(corrupt, std::vector<std::uint8_t>(4096, 0x5a));
    // Without -loglevel, a failing run prints nothing to standard error.
    EXPECT_EQ(runTranscoder({ "-i", corrupt.string(), path("x.png").string() }), 1);
    EXPECT_EQ(console.error(), "");
    // With -loglevel error, the messages name the file and include FFmpeg's own lines, prefixed
    // with the demuxer's name.
    EXPECT_EQ(runTranscoder({ "-loglevel", "error", "-i", corrupt.string(), path("x.png").string() }), 1);
    EXPECT_NE(console.error().find("corrupt.mov"), std::string::npos) << console.error();
    EXPECT_NE(console.error().find("[mov,mp4,m4a,3gp,3g2,mj2"), std::string::npos) << "FFmpeg's own messages too";
}

} // namespace
