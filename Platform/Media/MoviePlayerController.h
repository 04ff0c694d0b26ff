#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MoviePlaybackState { Stopped, Playing };

// The handset's movie player: the picture of a movie file at a time (from the nearest key frame)
// and the movie's length, any thread. Older handsets' players have no duration; a test switches
// it off to take that path. Playback shows no picture and plays no sound: on the main thread it
// reports what a player reports, the content preloaded on the run loop's next turn and playback
// finished once the movie's length has passed on the run loop's clock (or when stopped).
class MoviePlayerController {
public:
    static constexpr std::string_view ContentPreloadDidFinishNotification = "MoviePlayerContentPreloadDidFinish";
    static constexpr std::string_view PlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinish";

    explicit MoviePlayerController(std::filesystem::path url);
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const std::filesystem::path& contentURL() const { return url_; }
    MovieScalingMode scalingMode() const { return scalingMode_; }
    void setScalingMode(MovieScalingMode mode) { scalingMode_ = mode; }
    MoviePlaybackState playbackState() const { return playbackState_; }

    // The notifications name this player as their object.
    void play();
    void stop();

    // Whether this handset's player offers `duration` (on until a test switches it off).
    static bool offersDuration();
    static void setOffersDuration(bool offers);

    // The picture of the key frame at or before `seconds` into the movie; empty when the file has
    // no readable picture there.
    std::optional<Image> thumbnailImageAtTime(double seconds) const;
    // In seconds; empty when the file is not a readable movie, or the player offers none.
    std::optional<double> duration() const;

private:
    void finishPlayback();

    std::filesystem::path url_;
    MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
    MoviePlaybackState playbackState_ = MoviePlaybackState::Stopped;
    DelayedCalls playback_;
};

}
