#pragma once

#include "Platform/Foundation/NotificationToken.h"
#include "Platform/UI/ViewController.h"

#include <filesystem>
#include <memory>

namespace platform {

class MoviePlayerController;

// The system's full-screen movie screen: a black screen with a "Done" control over a movie
// player, which starts playing when the screen has appeared. The screen dismisses itself when
// playback finishes, or stops it with "Done". Main thread only.
class MoviePlayerViewController : public ViewController {
public:
    static std::shared_ptr<MoviePlayerViewController> create(const std::filesystem::path& url);
    explicit MoviePlayerViewController(const std::filesystem::path& url);
    ~MoviePlayerViewController() override;

    MoviePlayerController& moviePlayer() { return *moviePlayer_; }

    // What the "Done" control does.
    void done();

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    void playbackDidFinish();

    std::unique_ptr<MoviePlayerController> moviePlayer_;
    NotificationToken finished_;
};

}
