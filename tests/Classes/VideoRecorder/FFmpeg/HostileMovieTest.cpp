/*
 * Checks that a first-frame transcoder run refuses movies whose headers were rewritten to claim a
 * huge sample table or a huge picture. Each refused run must return a nonzero status with a
 * reason, keep its peak memory below the outside decode limit, and write no picture. A real
 * phone-sized movie must still give its first frame. Opening a demuxer with a deadline shorter
 * than any open must fail with a timing message. firstFrame wraps each run in a measurement of
 * time and peak memory.
 */
#include "Classes/VideoRecorder/FFmpeg/DemuxerInput.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "MovieFixtures.h"
#include "Support/ExternalTools.h"
#include "Support/PeakMemory.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Divisor for printing byte counts in MB: 1 << 20 is 1048576 bytes.
constexpr double megabyte = 1 << 20;

// Small real movies made by ffmpeg, with their sample tables or sizes rewritten in place.
constexpr const char* rewriteMovie = R"(
import struct, sys
kind, path = sys.argv[1:3]
data = bytearray(open(path, 'rb').read())
def payload(tag):
    at = data.find(tag)
    assert at > 0, tag
    return at + 4
if kind == 'samples':
    # 200,000 samples of 1 MB each, all in one chunk.
    struct.pack_into('>III', data, payload(b'stsz'), 0, 1 << 20, 200000)
    struct.pack_into('>IIIII', data, payload(b'stsc'), 0, 1, 1, 200000, 1)
    struct.pack_into('>II', data, payload(b'stco'), 0, 1)
    struct.pack_into('>III', data, payload(b'stts'), 0, 1, 200000)
else:
    # A 16384 x 16384 picture in the track, the sample description and every frame's header.
    struct.pack_into('>HH', data, payload(b'stsd') + 40, 16384, 16384)
    struct.pack_into('>II', data, payload(b'tkhd') + 76, 16384 << 16, 16384 << 16)
    data = data.replace(b'\xff\xc0\x00\x11\x08\x00\x40\x00\x40', b'\xff\xc0\x00\x11\x08\x40\x00\x40\x00')
open(path, 'wb').write(data)
)";

class HostileMovie : public testing::Test {
protected:
    pelmo::test::ScratchFolder folder_;

    std::filesystem::path path(const std::string& name) const { return folder_ / name; }

    // Encodes one second of a 64 x 64, 10 fps test pattern with the given codec options into
    // <kind>.mov, then rewrites that file in place with the script. Any kind other than "samples"
    // gets the picture-size rewrite, and the script's assert fails when a tag is not found.
    // Failures are only recorded with EXPECT, so the path comes back even when making the movie
    // failed.
    std::filesystem::path rewritten(const std::string& kind, const std::vector<std::string>& encoding)
    {
        auto movie = path(kind + ".mov");
        std::vector<std::string> arguments { "-f", "lavfi", "-i", "testsrc=s=64x64:r=10:d=1" };
        arguments.insert(arguments.end(), encoding.begin(), encoding.end());
        arguments.push_back(movie.string());
        EXPECT_TRUE(movies::ffmpeg(arguments));
        EXPECT_TRUE(pelmo::test::runPython(rewriteMovie, { kind, movie.string() }));
        return movie;
    }

    // The first-frame run on the movie: its status, its cost printed for the record.
    int firstFrame(const std::filesystem::path& movie, std::size_t& peakRise)
    {
        // Created just before the run, so its rise in peak memory covers only the transcoder's
        // work.
        pelmo::test::PeakMemory cost;
        const int status = runTranscoder(transcoderFirstFrameArguments(movie.string(), path("first.png").string()));
        peakRise = cost.riseInBytes();
        // Informational only: the tests judge the status, the error text and peakRise, not this
        // line.
        std::printf("%-16s status %d  %.3f s  peak +%.1f MB  %s\n", movie.filename().c_str(), status, cost.seconds(),
            peakRise / megabyte, transcoderLastError().c_str());
        return status;
    }
};

}

TEST_F(HostileMovie, CraftedMoviesAreRefusedWithinTheMemoryBudget)
{
    struct Case {
        std::filesystem::path movie;
        const char* because;
    };
    // Each case pairs a rewritten movie with text that must appear in the transcoder's last error.
    const Case cases[] = {
        { rewritten("samples", { "-c:v", "mpeg4" }), "claims more than the file's" },
        { rewritten("huge", { "-c:v", "mjpeg" }), "16384 x 16384, more than the 40000000 pixels allowed" },
    };
    for (const auto& c : cases) {
        // Removed first, so a picture left by an earlier case cannot hide whether this run wrote
        // one.
        std::filesystem::remove(path("first.png"));
        std::size_t rise = 0;
        EXPECT_NE(firstFrame(c.movie, rise), 0) << c.movie;
        EXPECT_NE(transcoderLastError().find(c.because), std::string::npos) << transcoderLastError();
        // The bound is the memory the outside limits allow, so a refusal that came only after
        // allocating that much still fails.
        EXPECT_LT(rise, platform::DecodeLimits::outside().maximumMemory) << c.movie;
        EXPECT_FALSE(std::filesystem::exists(path("first.png")));
    }
}

TEST_F(HostileMovie, ARealPhoneMovieStillGivesItsFirstFrame)
{
    // A two-second 1920 x 1080 H.264 movie at 30 fps with AAC sound, so the limits that refuse the
    // crafted files must still let an ordinary large movie through.
    const auto movie = path("phone.mov");
    ASSERT_TRUE(movies::ffmpeg({ "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=2", "-f", "lavfi", "-i", "sine=d=2",
        "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", movie.string() }));
    std::size_t rise = 0;
    ASSERT_EQ(firstFrame(movie, rise), 0) << transcoderLastError();
    EXPECT_TRUE(std::filesystem::exists(path("first.png")));
}

TEST_F(HostileMovie, OpeningPastTheDeadlineIsAFailureThatSaysSo)
{
    const auto movie = path("phone.mov");
    ASSERT_TRUE(movies::ffmpeg({ "-f", "lavfi", "-i", "testsrc=s=320x240:d=1", "-c:v", "mpeg4", movie.string() }));
    // A deadline of one nanosecond is shorter than any open can take, so this open must fail on
    // time alone.
    platform::DecodeLimits limits = platform::DecodeLimits::outside();
    limits.maximumSeconds = 1e-9;
    TranscodeInputSpec spec;
    spec.path = movie.string();
    EXPECT_FALSE(DemuxerInput::open(
        spec, [] { return false; }, limits));
    EXPECT_NE(transcoderLastError().find("took more than"), std::string::npos) << transcoderLastError();
    // The overload without limits opens the same file with the same always-false callback, so the
    // failure above came from the deadline.
    EXPECT_TRUE(DemuxerInput::open(spec, [] { return false; }));
}
