#pragma once

#include "Platform/Graphics/Image.h"

#include <filesystem>
#include <optional>

namespace platform {

// The handset's movie player, as far as the camera uses it: the picture of a movie file at a
// time (from the nearest key frame) and the movie's length. Older handsets' players have no
// duration; a test switches it off to take that path. Any thread.
class MoviePlayerController {
public:
    explicit MoviePlayerController(std::filesystem::path url);

    // Whether this handset's player offers `duration` (on until a test switches it off).
    static bool offersDuration();
    static void setOffersDuration(bool offers);

    // The picture of the key frame at or before `seconds` into the movie; empty when the file has
    // no readable picture there.
    std::optional<Image> thumbnailImageAtTime(double seconds) const;
    // In seconds; empty when the file is not a readable movie, or the player offers none.
    std::optional<double> duration() const;

private:
    std::filesystem::path url_;
};

}
