/*
 * Checks the transcoder's command-line parser: its option table, which file each option applies
 * to, how stream maps and metadata are read, the outcome of unusual argument vectors, and the
 * exact vectors the recorder builds for encoding, merging and first-frame extraction. Most tests
 * call TranscoderOptions::parse directly and inspect the job it returns. The table test also runs
 * runTranscoder to see the missing-argument error. Two small rules are checked as well: which
 * paths count as recorder input, and how many copies constantRateCopies gives a frame for a timing
 * offset.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderOptions.h"
#include "Classes/VideoRecorder/FFmpeg/FrameRateSync.h"
#include "Classes/VideoRecorder/FFmpeg/RecorderInput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using Outcome = TranscoderOptions::Outcome;

// The table must list the options in exactly this order and number. The set below names the ones
// that take no value, and all others must carry the TakesArgument flag.
TEST(TranscoderOptions, TableHoldsEveryClassicOptionAndEachParsesWithItsArity)
{
    // Each name is run with a leading dash, so -help here becomes --help.
    const std::vector<std::string> names { "L", "h", "?", "help", "-help", "version", "formats", "codecs", "bsfs",
        "protocols", "filters", "pix_fmts", "loglevel", "f", "i", "y", "map", "map_meta_data", "t", "fs", "ss",
        "itsoffset", "itsscale", "timestamp", "metadata", "dframes", "benchmark", "dump", "hex", "re", "loop_input",
        "loop_output", "v", "target", "threads", "vsync", "async", "adrift_threshold", "vglobal", "copyts", "shortest",
        "dts_delta_threshold", "programid", "xerror", "copyinkf", "b", "vb", "vframes", "r", "s", "aspect", "pix_fmt",
        "croptop", "cropbottom", "cropleft", "cropright", "padtop", "padbottom", "padleft", "padright", "padcolor",
        "intra", "vn", "vdt", "qscale", "rc_override", "vcodec", "me_threshold", "sameq", "pass", "passlogfile",
        "deinterlace", "psnr", "vstats", "vstats_file", "intra_matrix", "inter_matrix", "top", "dc", "vtag", "newvideo",
        "vlang", "qphist", "force_fps", "ab", "aframes", "aq", "ar", "ac", "an", "acodec", "atag", "vol", "newaudio",
        "alang", "sample_fmt", "sn", "scodec", "newsubtitle", "slang", "stag", "vc", "tvstd", "isync", "muxdelay",
        "muxpreload", "absf", "vbsf", "sbsf", "apre", "vpre", "spre", "fpre", "default" };
    const std::set<std::string> withoutArgument { "L", "h", "?", "help", "-help", "version", "formats", "codecs",
        "bsfs", "protocols", "filters", "pix_fmts", "y", "benchmark", "dump", "hex", "re", "loop_input", "copyts",
        "shortest", "xerror", "copyinkf", "intra", "vn", "sameq", "deinterlace", "psnr", "vstats", "newvideo", "qphist",
        "force_fps", "an", "newaudio", "sn", "newsubtitle", "isync" };

    const auto table = TranscoderOptions::table();
    ASSERT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& entry = table[i];
        EXPECT_EQ(entry.name, names[i]);
        // count gives 0 or 1, so an option missing from the set is one that takes an argument.
        const bool takesArgument = !withoutArgument.count(names[i]);
        EXPECT_EQ((entry.flags & TranscoderOptions::TakesArgument) != 0, takesArgument) << names[i];
        // Options such as -h and -formats print listings when run, and the capture keeps that
        // output out of the test log.
        pelmo::test::ConsoleCapture quiet;
        // Running an option with nothing after it shows its arity at run time: an option that
        // takes a value must fail with a message starting with missing argument, and one that
        // takes none must not.
        runTranscoder({ "-" + names[i] });
        EXPECT_EQ(transcoderLastError().find("missing argument") == 0, takesArgument) << names[i];
    }
}

TEST(TranscoderOptions, SettingsApplyToTheFileTheyPrecede)
{
    // The encode vector places -pix_fmt, -s and -r before -i, so they describe the raw input. The
    // second -s comes after the input and sets only the output size.
    const auto encode = TranscoderOptions::parse(transcoderEncodeArguments(160, 200, 12, "/r/img.rgb", "/v/o.mov"));
    ASSERT_EQ(encode.outcome, Outcome::Transcode);
    ASSERT_EQ(encode.job.inputs.size(), 1u);
    const TranscodeInputSpec& raw = encode.job.inputs[0];
    EXPECT_EQ(raw.pixelFormat, "yuv420p");
    EXPECT_EQ(raw.width, 160);
    EXPECT_EQ(raw.height, 200);
    EXPECT_EQ(raw.frameRate.numerator, 12);
    ASSERT_EQ(encode.job.outputs.size(), 1u);
    const TranscodeOutputSpec& movie = encode.job.outputs[0];
    EXPECT_EQ(movie.path, "/v/o.mov");
    EXPECT_EQ(movie.width, 160);
    EXPECT_FALSE(movie.frameRate.isSet()) << "the output follows its input's rate";
    EXPECT_EQ(movie.quantiser, 2);
    EXPECT_TRUE(movie.intraOnly);
    // -b 1500k is read with k as a factor of 1000, giving 1500000.
    EXPECT_EQ(movie.videoBitRate, 1500000);
    // -dct and -idct have no fields of their own and are kept as name and value pairs for the
    // codec.
    EXPECT_EQ(movie.codecOptions, (TranscodeNamedOptions { { "dct", "fastint" }, { "idct", "auto" } }));

    // Here -vcodec copy and -acodec copy come before both inputs, yet they still land on the
    // single output.
    const auto merge = TranscoderOptions::parse(transcoderMergeArguments("s.wav", "o.mov", "n.mov"));
    ASSERT_EQ(merge.outcome, Outcome::Transcode);
    ASSERT_EQ(merge.job.outputs.size(), 1u);
    EXPECT_TRUE(merge.job.outputs[0].copyVideo) << "a copy given before the inputs belongs to the next output";
    EXPECT_TRUE(merge.job.outputs[0].copyAudio);
    // inputCount is 2 because both inputs come before the output.
    EXPECT_EQ(merge.job.outputs[0].inputCount, 2);
    EXPECT_TRUE(merge.job.inputs[0].videoDecoder.empty());

    const auto first = TranscoderOptions::parse(transcoderFirstFrameArguments("m.mov", "f.png"));
    ASSERT_EQ(first.outcome, Outcome::Transcode);
    EXPECT_EQ(first.job.outputs[0].frameRate.numerator, 1);
    EXPECT_EQ(first.job.outputs[0].maxVideoFrames, 1);
    // -s 639x480 splits at the x into width 639 and height 480, while -r 1 and -vframes 1 set the
    // output's rate and frame limit.
    EXPECT_EQ(first.job.outputs[0].width, 639);
    EXPECT_EQ(first.job.outputs[0].height, 480);

    // Formats and codec choices go to the next file only; the others hold for later outputs.
    const auto two = TranscoderOptions::parse(
        { "-f", "mov", "-i", "a", "-f", "mp4", "-vcodec", "copy", "-vframes", "3", "x.mov", "y.mov" });
    ASSERT_EQ(two.outcome, Outcome::Transcode);
    // -f mov, given before -i, is taken as the input's format rather than an output's.
    EXPECT_EQ(two.job.inputs[0].format, "mov");
    EXPECT_EQ(two.job.outputs[0].format, "mp4");
    EXPECT_TRUE(two.job.outputs[0].copyVideo);
    EXPECT_EQ(two.job.outputs[1].format, "");
    EXPECT_FALSE(two.job.outputs[1].copyVideo);
    EXPECT_EQ(two.job.outputs[1].maxVideoFrames, 3);
}

TEST(TranscoderOptions, StreamMapsAndMetadataBelongToTheNextOutputOnly)
{
    // Both maps and the metadata come before one.mov and so belong to it. -t also comes before
    // one.mov but, like -vframes above, carries over to two.mov.
    const auto parsed = TranscoderOptions::parse({ "-i", "a", "-i", "b", "-map", "1:v", "-map", "0.1", "-metadata",
        "title=A=B", "-t", "1.5", "one.mov", "two.mov" });
    ASSERT_EQ(parsed.outcome, Outcome::Transcode);
    ASSERT_EQ(parsed.job.outputs.size(), 2u);
    const auto& one = parsed.job.outputs[0];
    ASSERT_EQ(one.maps.size(), 2u);
    // 1:v means input 1, stream kind v and no index, which is held as -1.
    EXPECT_EQ(std::tuple(one.maps[0].input, one.maps[0].kind, one.maps[0].index), std::tuple(1, 'v', -1));
    // 0.1 uses a dot as the separator and means input 0, no kind (the null character) and stream
    // index 1.
    EXPECT_EQ(std::tuple(one.maps[1].input, one.maps[1].kind, one.maps[1].index), std::tuple(0, '\0', 1));
    // The metadata value is split at the first = only, so title=A=B gives the name title and the
    // value A=B.
    EXPECT_EQ(one.metadata, (TranscodeNamedOptions { { "title", "A=B" } }));
    const auto& two = parsed.job.outputs[1];
    EXPECT_TRUE(two.maps.empty());
    EXPECT_TRUE(two.metadata.empty());
    // -t 1.5 is stored as 1500000, that is, in microseconds.
    EXPECT_EQ(one.duration, 1500000);
    EXPECT_EQ(two.duration, 1500000);

    // Each of these maps must make parse fail: a non-numeric input, the kind s, a negative index,
    // four parts, and a negative input number.
    for (const char* map : { "x", "0:s", "0:v:-1", "0:1:2:3", "-1" })
        EXPECT_EQ(TranscoderOptions::parse({ "-i", "a", "-map", map, "b" }).outcome, Outcome::Failed) << map;
}

TEST(TranscoderOptions, OutcomesOfUnusualVectors)
{
    // Help and licence text printed while parsing is captured so that the last three checks can
    // search it.
    pelmo::test::ConsoleCapture console;
    struct Case {
        std::vector<std::string> arguments;
        Outcome outcome;
    };
    // Informational options end parsing at once, so -version answers before -nosuch is looked at.
    // A job needs both an input and an output. Named values such as ntsc and vga are accepted,
    // while -qscale 0, a non-numeric -b, -itsoffset and -movflags fail. A lone - is accepted as an
    // input name.
    const Case cases[] = {
        { {}, Outcome::Usage },
        { { "-h" }, Outcome::Answered },
        { { "-L" }, Outcome::Answered },
        { { "-version", "-nosuch" }, Outcome::Answered },
        { { "-i", "a.mov" }, Outcome::Failed },
        { { "out.mov" }, Outcome::Failed },
        { { "-nosuch", "1", "-i", "a", "b" }, Outcome::Failed },
        { { "-formats" }, Outcome::Answered },
        { { "-itsoffset", "1", "-i", "a", "b" }, Outcome::Failed },
        { { "-qscale", "0", "-i", "a", "b" }, Outcome::Failed },
        { { "-b", "fast", "-i", "a", "b" }, Outcome::Failed },
        { { "-r", "ntsc", "-i", "a", "b" }, Outcome::Transcode },
        { { "-s", "vga", "-i", "a", "b" }, Outcome::Transcode },
        { { "-movflags", "faststart", "-i", "a", "b" }, Outcome::Failed },
        { { "-fflags", "+genpts", "-i", "a", "b" }, Outcome::Transcode },
        { { "-i", "-", "b" }, Outcome::Transcode },
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& argument : c.arguments)
            joined += argument + " ";
        // Only the outcome is compared, and the joined arguments name the case that failed.
        EXPECT_EQ(TranscoderOptions::parse(c.arguments).outcome, c.outcome) << joined;
    }
    // The console holds everything printed by all the cases above, including the output of -h and
    // -L.
    EXPECT_NE(console.output().find("-vcodec codec"), std::string::npos) << "help lists the options in effect";
    EXPECT_EQ(console.output().find("-itsoffset"), std::string::npos) << "help leaves out the others";
    EXPECT_NE(console.output().find("GPL version"), std::string::npos) << "-L shows the licence";
}

TEST(TranscoderOptions, RecorderInputIsRecognisedByTheFileName)
{
    // Only the file name decides. Dots in directory names and a directory named like the file do
    // not count. A name with an extra dot, another extension or no extension is rejected, while
    // .rgb alone is accepted.
    const std::pair<const char*, bool> cases[] = {
        { "/home/Documents/Recordings/img.rgb", true },
        { "img.rgb", true },
        { "/home/john.doe/Documents/Recordings/img.rgb", true },
        { "/a.b/img.rgb", true },
        { "/r/img.rgb2", false },
        { "/r/img.yuv", false },
        { "/r/img.x.rgb", false },
        { "/r/img", false },
        { "/r.rgb/img", false },
        { "/r/.rgb", true },
    };
    for (const auto& [path, recognised] : cases)
        EXPECT_EQ(RecorderInput::isRecorderInputPath(path), recognised) << path;
}

TEST(TranscoderOptions, ConstantRateRuleDropsLateFramesAndRepeatsEarlyOnes)
{
    // Pairs of timing offset and copies. Offsets of -1.2 or less drop the frame, those from -1.1
    // to 1.2 keep one copy, and larger ones give the nearest whole count with halves going to the
    // even number, so 2.5 gives 2 and 3.5 gives 4.
    const std::pair<double, int> cases[] = { { -5.0, 0 }, { -1.2, 0 }, { -1.1, 1 }, { -0.6, 1 }, { 0.0, 1 }, { 1.1, 1 },
        { 1.2, 1 }, { 1.6, 2 }, { 2.5, 2 }, { 3.5, 4 }, { 7.0, 7 } };
    for (const auto& [delta, copies] : cases)
        EXPECT_EQ(constantRateCopies(delta), copies) << delta;
}

TEST(TranscoderOptions, RecorderVectorsAreExact)
{
    // The vectors are compared whole, so any added, dropped or reordered argument fails. The 1500k
    // and the second -s after -i are what SettingsApplyToTheFileTheyPrecede relies on.
    EXPECT_EQ(transcoderEncodeArguments(400, 320, 15, "/d/Recordings/img.rgb", "/d/Videos/7/original.mov"),
        (std::vector<std::string> { "-pix_fmt", "yuv420p", "-s", "400x320", "-r", "15", "-sameq", "-intra", "-b",
            "1500k", "-dct", "fastint", "-idct", "auto", "-i", "/d/Recordings/img.rgb", "-s", "400x320",
            "/d/Videos/7/original.mov" }));
    EXPECT_EQ(
        transcoderMergeArguments("/d/Recordings/sound.wav", "/d/Videos/7/original.mov", "/d/Videos/7/newVideoPath.mov"),
        (std::vector<std::string> { "-vcodec", "copy", "-acodec", "copy", "-i", "/d/Recordings/sound.wav", "-i",
            "/d/Videos/7/original.mov", "/d/Videos/7/newVideoPath.mov" }));
    EXPECT_EQ(transcoderFirstFrameArguments("/t/video.mov", "/d/FirstFramePNG.png"),
        (std::vector<std::string> {
            "-i", "/t/video.mov", "-r", "1", "-vframes", "1", "-s", "639x480", "/d/FirstFramePNG.png" }));
}

} // namespace
