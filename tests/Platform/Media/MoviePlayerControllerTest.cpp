/*
 * Checks the movie player against movies made by the ffmpeg command-line tool, with durations read
 * by ffprobe. Each movie is red for its first second and blue after, so thumbnails at 0 s and 2 s
 * tell the frames apart. Playback notifications are filtered to the one player and timed on a
 * virtual clock. The fixture's destructor turns duration offering back on, because one test turns
 * it off through a static setting.
 */
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/ExternalTools.h"
#include "Support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

class MoviePlayerControllerTest : public testing::Test {
protected:
    ~MoviePlayerControllerTest() override { MoviePlayerController::setOffersDuration(true); }

    // A movie of `seconds` made by an independent tool: red, then blue from one second on.
    std::filesystem::path makeMovie(double seconds)
    {
        const auto movie = scratch / "movie.mov";
        // std::to_string writes six decimals, such as 2.500000.
        const std::string length = std::to_string(seconds);
        // Ten frames a second with a key frame every fifth. -t trims the joined red and blue to
        // `length` seconds in all.
        const bool made = pelmo::test::runProgram(
            { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=1", "-f", "lavfi", "-i",
                "color=c=blue:s=64x48:r=10:d=" + length, "-filter_complex", "[0][1]concat=n=2:v=1[v]", "-map", "[v]",
                "-t", length, "-c:v", "mpeg4", "-g", "5", movie.string() })
                              .has_value();
        EXPECT_TRUE(made);
        return movie;
    }

    static std::optional<double> probedDuration(const std::filesystem::path& movie)
    {
        auto text = pelmo::test::runProgram({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
            "default=noprint_wrappers=1:nokey=1", movie.string() });
        if (!text)
            return std::nullopt;
        // ffprobe prints the bare number, and strtod reads up to the first character it cannot
        // use.
        return std::strtod(text->c_str(), nullptr);
    }

    pelmo::test::ScratchFolder scratch;
};

TEST_F(MoviePlayerControllerTest, GivesTheFirstPictureAndTheDurationAsAnIndependentToolReadsThem)
{
    const auto movie = makeMovie(2.5);
    MoviePlayerController player(movie);

    auto first = player.thumbnailImageAtTime(0.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), (Size { 64, 48 }));
    // The centre pixel (32, 24), at four bytes a pixel.
    const std::uint8_t* red = first->pixels().row(24) + 32 * 4;
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    auto later = player.thumbnailImageAtTime(2.0);
    ASSERT_TRUE(later);
    const std::uint8_t* blue = later->pixels().row(24) + 32 * 4;
    EXPECT_LT(blue[0], 60);
    EXPECT_GT(blue[2], 200);

    const auto probed = probedDuration(movie);
    ASSERT_TRUE(probed);
    ASSERT_TRUE(player.duration());
    EXPECT_NEAR(*player.duration(), *probed, 0.001);
    // At ten frames a second a frame lasts 0.1 s, so this allows about one frame either way.
    EXPECT_NEAR(*player.duration(), 2.5, 0.11);

    MoviePlayerController::setOffersDuration(false);
    EXPECT_FALSE(MoviePlayerController::offersDuration());
    // With offering off, duration is empty even for a readable movie, while thumbnails still work.
    EXPECT_EQ(player.duration(), std::nullopt);
    EXPECT_TRUE(player.thumbnailImageAtTime(0.0));
}

TEST_F(MoviePlayerControllerTest, FilesWithoutAPictureGiveNone)
{
    const auto text = scratch / "notes.mov";
    pelmo::test::writeFileBytes(text, { 'n', 'o', 't', 'e', 's' });
    const auto sound = scratch / "sound.wav";
    pelmo::test::writeRampWav(sound, 16000);

    // A missing file and a text file both give neither a picture nor a duration.
    for (const auto& path : { scratch / "missing.mov", text }) {
        SCOPED_TRACE(path);
        MoviePlayerController player(path);
        EXPECT_FALSE(player.thumbnailImageAtTime(0.0));
        EXPECT_EQ(player.duration(), std::nullopt);
    }
    MoviePlayerController soundOnly(sound);
    EXPECT_FALSE(soundOnly.thumbnailImageAtTime(0.0));
    ASSERT_TRUE(soundOnly.duration());
    // 16000 ramp samples at 16 kHz make one second, so sound alone gives a duration without a
    // picture.
    EXPECT_NEAR(*soundOnly.duration(), 1.0, 0.01);
}

// Playback runs on the run loop's clock: preloaded on the next turn, finished once the movie's
// length has passed, or at once when stopped; the notifications name the player.
TEST_F(MoviePlayerControllerTest, PlaybackReportsPreloadAndFinishOnTheRunLoopsClock)
{
    VirtualClock clock;
    const auto movie = makeMovie(2.0);
    MoviePlayerController player(movie);
    std::vector<std::string> heard;
    auto& center = NotificationCenter::defaultCenter();
    auto preload = center.addObserver(MoviePlayerController::ContentPreloadDidFinishNotification, &player,
        [&](const Notification&) { heard.push_back("preload"); });
    auto finish = center.addObserver(MoviePlayerController::PlaybackDidFinishNotification, &player,
        [&](const Notification&) { heard.push_back("finish"); });

    player.setScalingMode(MovieScalingMode::AspectFill);
    player.play();
    EXPECT_EQ(player.playbackState(), MoviePlaybackState::Playing);
    EXPECT_TRUE(heard.empty());
    // Preload is posted on the first run-loop turn. One second is not enough to finish a
    // two-second movie.
    RunLoop::current().runFor(1.0);
    EXPECT_EQ(heard, (std::vector<std::string> { "preload" }));
    // 2.2 s in all passes the 2 s length, so finish is posted and the player stops.
    RunLoop::current().runFor(1.2);
    EXPECT_EQ(heard, (std::vector<std::string> { "preload", "finish" }));
    EXPECT_EQ(player.playbackState(), MoviePlaybackState::Stopped);

    // Stopped before its end: finished at once, and never again when its length has passed.
    player.play();
    RunLoop::current().runFor(0.5);
    player.stop();
    // A second stop posts nothing more.
    player.stop();
    RunLoop::current().runFor(3.0);
    EXPECT_EQ(heard, (std::vector<std::string> { "preload", "finish", "preload", "finish" }));
}

}
