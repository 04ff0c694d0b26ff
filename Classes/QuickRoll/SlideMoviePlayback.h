#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Foundation/NotificationToken.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace platform {
class MoviePlayerController;
class ViewController;
}

// How the single-medium screen plays a video. From system version 4 on a full-screen movie screen
// is presented over the screen, and the camera's capture session rests meanwhile on a handset
// without video capture (the two share the hardware); before it an embedded player plays, with
// touches held until its content is loaded. Main thread.
class SlideMoviePlayback {
public:
    // `played` is told once the embedded player has finished; the full-screen one returns at once.
    void play(platform::ViewController& presenter, const std::filesystem::path& movie, std::function<void()> played);

private:
    void playInFullScreen(platform::ViewController& presenter, const std::filesystem::path& movie);
    void playEmbedded(const std::filesystem::path& movie, std::function<void()> played);

    std::shared_ptr<platform::MoviePlayerController> embeddedPlayer_;
    platform::NotificationToken playbackObserver_;
    platform::NotificationToken preloadObserver_;
    platform::DelayedCalls releases_;
};
