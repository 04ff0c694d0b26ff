/*
 * Builds small test movies with the reference ffmpeg tool, runs the transcoder on them with one
 * option at a time, and reads each result back with ffprobe to see that the option changed what it
 * should. SetUp makes every fixture in a fresh scratch folder before each test, and the helpers
 * entry, number and kinds turn ffprobe answers into strings or numbers for the cases to compare. A
 * second test checks that requests the transcoder cannot carry fail with exit code 1 and leave no
 * output. The last tests compare the transcoder's listing and version output with what the
 * reference tool prints.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "MovieFixtures.h"
#include "Support/ConsoleCapture.h"
#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace {

// Movies made by the reference tool, then transcoded with one option each and read back by ffprobe.
class TranscoderOptionEffects : public testing::Test {
protected:
    // Each fixture is asserted, so a failing reference tool stops the test before any transcoder
    // case runs. av.mov is 2 s of 10 fps video (20 frames) with 44100 Hz stereo AAC, short.mov is
    // 1 s of video only, and long.caf is 3 s of 16 kHz PCM audio only.
    void SetUp() override
    {
        ASSERT_TRUE(movies::ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f", "lavfi",
            "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac",
            path("av.mov") }));
        ASSERT_TRUE(movies::ffmpeg(
            { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-c:v", "mpeg4", path("short.mov") }));
        ASSERT_TRUE(movies::ffmpeg(
            { "-f", "lavfi", "-i", "sine=sample_rate=16000:duration=3", "-c:a", "pcm_s16le", path("long.caf") }));
        // The subtitle text is written directly so that the next command can mux it as a mov_text
        // stream into subtitled.mp4, the only fixture with a subtitle stream.
        pelmo::test::writeFileBytes(folder_ / "subtitles.srt",
            { '1', '\n', '0', '0', ':', '0', '0', ':', '0', '0', ',', '0', '0', '0', ' ', '-', '-', '>', ' ', '0', '0',
                ':', '0', '0', ':', '0', '1', ',', '0', '0', '0', '\n', 'h', 'i', '\n', '\n' });
        ASSERT_TRUE(movies::ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-i",
            path("subtitles.srt"), "-c:v", "mpeg4", "-c:s", "mov_text", path("subtitled.mp4") }));
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // One entry of ffprobe's answer for a stream ("v:0") or, with no stream, for the format.
    static std::string entry(const std::filesystem::path& file, const std::string& stream, const std::string& key)
    {
        const auto values = movies::probe(file, stream, key);
        // ffprobe reports format tags under a TAG: prefix, so a key such as
        // nb_streams:format_tags=title is looked up as TAG:title; 12 is the length of
        // format_tags=. Other keys are looked up unchanged.
        const auto tag = key.find("format_tags=");
        const auto found = values.find(tag == std::string::npos ? key : "TAG:" + key.substr(tag + 12));
        // A missing entry yields (none), so a failed comparison prints a readable value.
        return found == values.end() ? "(none)" : found->second;
    }

    // Returns -1 when the key is absent; atof gives 0 for text that is not a number.
    static double number(const std::map<std::string, std::string>& values, const std::string& key)
    {
        const auto found = values.find(key);
        return found == values.end() ? -1 : std::atof(found->second.c_str());
    }

    // The streams of a file by kind, in order ("video,audio").
    static std::string kinds(const std::filesystem::path& file)
    {
        // ffprobe prints one codec_type per line. A failed run yields ?, so the comparison fails
        // instead of matching an empty list.
        const std::string types = pelmo::test::runProgram(
            { "ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", file.string() })
                                      .value_or("?");
        std::istringstream lines(types);
        std::string joined;
        // The separator is added only once joined is non-empty, so video and then audio give
        // video,audio with no leading comma.
        for (std::string line; std::getline(lines, line);)
            joined += (joined.empty() ? "" : ",") + line;
        return joined;
    }

    // Per-test scratch folder that holds the fixtures and the out.mov each case writes.
    pelmo::test::ScratchFolder folder_;
};

TEST_F(TranscoderOptionEffects, EachOptionWithAnFFmpegEquivalentTakesEffect)
{
    // Every case writes to this same file, so each check must run before the next case overwrites
    // it.
    const auto out = folder_ / "out.mov";
    using Probe = std::function<void(const std::filesystem::path&)>;
    struct Case {
        std::vector<std::string> arguments;
        Probe check;
    };
    const std::string av = path("av.mov");
    // The expected numbers follow from the fixtures. -t 0.5 at 44100 Hz is 22050 samples. -aframes
    // 10 keeps ten 1024-sample AAC frames, which is 10240 samples. -ss 1.5 leaves the last 0.5 s,
    // which is 5 of the 20 frames. -shortest stops at the 1 s video, so the 3 s audio ends well
    // under 1.3 s.
    const Case cases[] = {
        { { "-t", "1", "-i", av },
            [](const auto& file) {
                EXPECT_EQ(entry(file, "v:0", "nb_frames"), "10");
                EXPECT_NEAR(number(movies::probe(file, "a:0", "duration"), "duration"), 1.0, 0.03);
            } },
        { { "-t", "0.5", "-i", av, "-acodec", "pcm_s16le" },
            [](const auto& file) { EXPECT_EQ(entry(file, "a:0", "duration_ts"), "22050"); } },
        { { "-i", av, "-ss", "1.5" },
            [](const auto& file) {
                EXPECT_EQ(entry(file, "v:0", "nb_frames"), "5");
                EXPECT_NEAR(number(movies::probe(file, "a:0", "duration"), "duration"), 0.5, 0.05);
            } },
        { { "-i", av, "-fs", "20000" },
            [](const auto& file) {
                // -fs 20000 limits the size, so both the file and its frame count must shrink, yet
                // some frames must remain.
                EXPECT_LT(std::filesystem::file_size(file), 40000u);
                EXPECT_LT(number(movies::probe(file, "v:0", "nb_frames"), "nb_frames"), 20);
                EXPECT_GT(number(movies::probe(file, "v:0", "nb_frames"), "nb_frames"), 0);
            } },
        { { "-i", av, "-vframes", "5" }, [](const auto& file) { EXPECT_EQ(entry(file, "v:0", "nb_frames"), "5"); } },
        { { "-i", av, "-acodec", "pcm_s16le", "-aframes", "10" },
            [](const auto& file) { EXPECT_EQ(entry(file, "a:0", "duration_ts"), "10240"); } },
        { { "-i", av, "-an" }, [](const auto& file) { EXPECT_EQ(kinds(file), "video"); } },
        { { "-i", av, "-vn" }, [](const auto& file) { EXPECT_EQ(kinds(file), "audio"); } },
        { { "-i", path("subtitled.mp4"), "-map", "0", "-sn" },
            [](const auto& file) { EXPECT_EQ(kinds(file), "video"); } },
        { { "-i", av, "-map", "0:1" }, [](const auto& file) { EXPECT_EQ(kinds(file), "audio"); } },
        { { "-i", path("long.caf"), "-i", av, "-map", "1:v", "-map", "0:a" },
            [](const auto& file) {
                // With video mapped from the second input and audio from the first, the output
                // takes the 16 kHz rate of long.caf, not the 44100 Hz of av.mov.
                EXPECT_EQ(kinds(file), "video,audio");
                EXPECT_EQ(entry(file, "a:0", "sample_rate"), "16000");
            } },
        { { "-i", av, "-threads", "2" }, [](const auto& file) { EXPECT_EQ(entry(file, "v:0", "nb_frames"), "20"); } },
        { { "-i", path("long.caf"), "-i", path("short.mov"), "-shortest" },
            [](const auto& file) {
                EXPECT_EQ(kinds(file), "video,audio");
                EXPECT_LT(number(movies::probe(file, "a:0", "duration"), "duration"), 1.3);
            } },
        { { "-i", av, "-metadata", "title=Holiday" },
            [](const auto& file) { EXPECT_EQ(entry(file, "", "nb_streams:format_tags=title"), "Holiday"); } },
        { { "-i", av, "-aspect", "16:9" },
            [](const auto& file) { EXPECT_EQ(entry(file, "v:0", "display_aspect_ratio"), "16:9"); } },
        { { "-i", av, "-an", "-qscale", "31" },
            [](const auto& file) { EXPECT_LT(number(movies::probe(file, "v:0", "bit_rate"), "bit_rate"), 40000); } },
        { { "-i", av, "-an", "-qscale", "2" },
            [](const auto& file) { EXPECT_GT(number(movies::probe(file, "v:0", "bit_rate"), "bit_rate"), 80000); } },
        { { "-i", av, "-ab", "48k" },
            [](const auto& file) {
                EXPECT_NEAR(number(movies::probe(file, "a:0", "bit_rate"), "bit_rate"), 48000, 8000);
            } },
        { { "-i", av, "-ar", "22050" },
            [](const auto& file) { EXPECT_EQ(entry(file, "a:0", "sample_rate"), "22050"); } },
        { { "-i", av, "-ac", "1" }, [](const auto& file) { EXPECT_EQ(entry(file, "a:0", "channels"), "1"); } },
        { { "-i", av },
            [](const auto& file) {
                // With no options, the output audio matches the source's codec, channel count,
                // rate and length.
                EXPECT_EQ(entry(file, "a:0", "codec_name"), "aac");
                EXPECT_EQ(entry(file, "a:0", "channels"), "2");
                EXPECT_EQ(entry(file, "a:0", "sample_rate"), "44100");
                EXPECT_NEAR(number(movies::probe(file, "a:0", "duration"), "duration"), 2.0, 0.05);
            } },
        { { "-i", av, "-acodec", "pcm_s16le" },
            [](const auto& file) {
                // 89088 is 87 frames of 1024 samples, the fewest whole frames that cover the 88200
                // samples of 2 s at 44100 Hz.
                EXPECT_EQ(entry(file, "a:0", "codec_name"), "pcm_s16le");
                // What the reference tool makes of it too: the source's last AAC frame is decoded whole.
                EXPECT_EQ(entry(file, "a:0", "duration_ts"), "89088");
            } },
    };
    for (const Case& c : cases) {
        // The trace names the case by its arguments with the directories cut off. An argument
        // without a slash gives rfind npos, and npos + 1 wraps to 0, so that argument is kept
        // whole.
        std::string joined;
        for (const auto& argument : c.arguments)
            joined += argument.substr(argument.rfind('/') + 1) + " ";
        SCOPED_TRACE(joined);
        std::vector<std::string> arguments = c.arguments;
        // Options apply to the file that follows them, so the output path goes last. The -y in
        // front lets each case overwrite the previous case's out.mov.
        arguments.push_back(out.string());
        arguments.insert(arguments.begin(), "-y");
        // Stopping at the first failed run keeps the check from probing a stale file left by an
        // earlier case.
        ASSERT_EQ(runTranscoder(arguments), 0) << transcoderLastError();
        c.check(out);
    }
}

// Each request here names something the transcoder cannot produce, and each must return exit code
// 1 without creating the output.
TEST_F(TranscoderOptionEffects, WhatCannotBeCarriedStillFails)
{
    const auto out = folder_ / "out.mov";
    // Without -sn the subtitle stream is mapped too, and the request fails.
    EXPECT_EQ(runTranscoder({ "-i", path("subtitled.mp4"), "-map", "0", out.string() }), 1);
    // Only one input is given, so input 1 does not exist.
    EXPECT_EQ(runTranscoder({ "-i", path("av.mov"), "-map", "1:0", out.string() }), 1);
    // av.mov has two streams, so stream index 5 is out of range.
    EXPECT_EQ(runTranscoder({ "-i", path("av.mov"), "-map", "0:5", out.string() }), 1);
    EXPECT_EQ(runTranscoder({ "-itsoffset", "1", "-i", path("av.mov"), out.string() }), 1);
    // The message is read right after the -itsoffset run, so that run's error is the one that must
    // mention not supported.
    EXPECT_NE(transcoderLastError().find("not supported"), std::string::npos) << transcoderLastError();
    // No request may leave an out.mov behind.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The name on a line of the reference tool's format list (" DE name  description"), or nothing.
std::string formatName(const std::string& line)
{
    // Lines shorter than five characters, or without spaces at positions 0 and 3, are not rows and
    // yield an empty name. Otherwise the name is the first word from position 4 on.
    if (line.size() < 5 || line[0] != ' ' || line[3] != ' ')
        return {};
    std::istringstream words(line.substr(4));
    std::string name;
    words >> name;
    return name;
}

// The lists print as the reference tool of the same libraries prints them. Its formats include
// capture devices, which this process does not load.
TEST(TranscoderListings, PrintWhatTheFFmpegLibrariesHave)
{
    std::set<std::string> devices;
    std::istringstream deviceLines(pelmo::test::runProgram({ "ffmpeg", "-hide_banner", "-devices" }).value_or(""));
    // Legend rows whose first word is = also pass formatName, so they are skipped along with empty
    // names.
    for (std::string line; std::getline(deviceLines, line);)
        if (const auto name = formatName(line); !name.empty() && name != "=")
            devices.insert(name);
    // Finding lavfi proves that the device list was read before it is used for filtering.
    ASSERT_TRUE(devices.contains("lavfi"));
    for (const std::string option : { "-formats", "-codecs", "-bsfs", "-protocols", "-filters", "-pix_fmts" }) {
        SCOPED_TRACE(option);
        const auto reference = pelmo::test::runProgram({ "ffmpeg", "-hide_banner", option });
        ASSERT_TRUE(reference);
        std::string expected;
        std::istringstream lines(*reference);
        // Only the format list is filtered, dropping each row whose name is a capture device. The
        // other lists must match the reference tool line for line.
        for (std::string line; std::getline(lines, line);)
            if (option != "-formats" || !devices.contains(formatName(line)))
                expected += line + "\n";
        pelmo::test::ConsoleCapture console;
        // The transcoder's console output for the same option must equal the filtered reference
        // text exactly, including the newline after each line.
        ASSERT_EQ(runTranscoder({ option }), 0);
        EXPECT_EQ(console.output(), expected);
    }
}

TEST(TranscoderListings, VersionNamesTheRunningLibraries)
{
    pelmo::test::ConsoleCapture console;
    ASSERT_EQ(runTranscoder({ "-version" }), 0);
    const std::string reference = pelmo::test::runProgram({ "ffmpeg", "-version" }).value_or("");
    std::istringstream lines(console.output());
    std::string line;
    std::getline(lines, line);
    // The first line must start with the version text checked here. Each later line that starts
    // with lib must appear verbatim in the reference tool's -version output, which ties both to
    // the same libraries.
    EXPECT_TRUE(line.starts_with("ffmpeg version 5.1")) << line;
    while (std::getline(lines, line))
        if (line.starts_with("lib"))
            EXPECT_NE(reference.find(line), std::string::npos) << line;
}

}
