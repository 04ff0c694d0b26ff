/*
 * Plays a movie for the single-medium screen by one of two paths, chosen by system version. The
 * full-screen path presents a movie screen and, where video capture is unavailable, stops the
 * shared capture session until the player posts its finish. The embedded path keeps the player in
 * embeddedPlayer_, holds touches until preload finishes and tells played when playback ends. Each
 * observer removes its own token when it fires, so it runs once per play.
 */
#include "Classes/QuickRoll/SlideMoviePlayback.h"

#include "Classes/CaptureController/Common/VKAVFoundationController.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MoviePlayerViewController.h"

void SlideMoviePlayback::play(
    platform::ViewController& presenter, const std::filesystem::path& movie, std::function<void()> played)
{
    // On the full-screen path, played is dropped and never called.
    if (isSystemVersion4OrLater())
        playInFullScreen(presenter, movie);
    else
        playEmbedded(movie, std::move(played));
}

void SlideMoviePlayback::playInFullScreen(platform::ViewController& presenter, const std::filesystem::path& movie)
{
    auto player = platform::MoviePlayerViewController::create(movie);
    player->moviePlayer().setScalingMode(platform::MovieScalingMode::AspectFill);
    // When video capture is present, the session keeps running and no observer is added.
    if (!isVideoCaptureAvailable()) {
        VKAVFoundationController::sharedAVController()->stopRunning();
        playbackObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            platform::MoviePlayerController::PlaybackDidFinishNotification, &player->moviePlayer(),
            [this](const platform::Notification&) {
                VKAVFoundationController::sharedAVController()->startRunning();
                playbackObserver_.remove();
            });
    }
    presenter.presentModalViewController(player, true);
}

void SlideMoviePlayback::playEmbedded(const std::filesystem::path& movie, std::function<void()> played)
{
    embeddedPlayer_ = std::make_shared<platform::MoviePlayerController>(movie);
    embeddedPlayer_->setScalingMode(platform::MovieScalingMode::AspectFit);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Only the preload observer below ends this hold, so touches stay held until the content has
    // loaded.
    platform::Application::shared().beginIgnoringInteractionEvents();
    preloadObserver_ = center.addObserver(platform::MoviePlayerController::ContentPreloadDidFinishNotification,
        embeddedPlayer_.get(), [this](const platform::Notification&) {
            platform::Application::shared().endIgnoringInteractionEvents();
            preloadObserver_.remove();
        });
    playbackObserver_ = center.addObserver(platform::MoviePlayerController::PlaybackDidFinishNotification,
        embeddedPlayer_.get(), [this, played = std::move(played)](const platform::Notification&) {
            playbackObserver_.remove();
            // The player is still posting: it goes on the next turn.
            releases_.after(0, [player = std::move(embeddedPlayer_)] {});
            if (played)
                played();
        });
    embeddedPlayer_->play();
}
