/*
 * Wraps a movie player this screen owns in a full-screen screen. The constructor creates the
 * player and subscribes to its playback-finished notification. loadView builds a black root the
 * size of the screen with a "Done" button in the top-left corner, and viewDidAppear starts
 * playback. done() only tells the player to stop; closing the screen is left to playbackDidFinish,
 * which dismisses it only while it has a parent.
 */
#include "Platform/UI/MoviePlayerViewController.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Button.h"

namespace platform {

std::shared_ptr<MoviePlayerViewController> MoviePlayerViewController::create(const std::filesystem::path& url)
{
    return std::make_shared<MoviePlayerViewController>(url);
}

MoviePlayerViewController::MoviePlayerViewController(const std::filesystem::path& url)
    : moviePlayer_(std::make_unique<MoviePlayerController>(url))
{
    // The player is passed as the sender to filter on, and the observer captures `this` without
    // owning it. The token is kept in finished_ for as long as the screen lives.
    finished_ = NotificationCenter::defaultCenter().addObserver(MoviePlayerController::PlaybackDidFinishNotification,
        moviePlayer_.get(), [this](const Notification&) { playbackDidFinish(); });
}

MoviePlayerViewController::~MoviePlayerViewController() = default;

void MoviePlayerViewController::done()
{
    moviePlayer_->stop();
}

void MoviePlayerViewController::loadView()
{
    auto root = View::create({ { 0, 0 }, Device::current().screenSize() });
    root->setBackgroundColor(Color { 0, 0, 0, 1 });
    auto doneButton = Button::create(ButtonType::RoundedRect, { { 10, 10 }, { 70, 32 } });
    doneButton->setTitle("Done", ControlState::Normal);
    // Captures `this` without owning it, so a tap reaches done() only while the button's screen
    // exists.
    doneButton->addAction([this](Control&) { done(); }, ControlEvents::TouchUpInside);
    root->addSubview(doneButton);
    setView(root);
}

void MoviePlayerViewController::viewDidAppear(bool /*animated*/)
{
    moviePlayer_->play();
}

void MoviePlayerViewController::playbackDidFinish()
{
    // Dismissing may release this screen; keep it until the call returns.
    auto self = shared_from_this();
    // With no parent there is no presentation to end, so a finish that comes then is ignored.
    if (parentViewController())
        dismissModalViewController(true);
}

}
