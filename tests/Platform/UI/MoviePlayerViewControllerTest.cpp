/*
 * Presents a movie player modally over a root controller in the window and counts the
 * playback-finished notifications that come from that player's movie player. Both tests check that
 * playback starts as soon as the player is presented. They also check that the end of the movie,
 * or a tap on Done, dismisses the player with exactly one notification.
 */
#include "UIFixture.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/MoviePlayerViewController.h"

namespace {

using namespace platform;

class MoviePlayerViewControllerTest : public UIFixture {
protected:
    MoviePlayerViewControllerTest()
    {
        window->addSubview(root->view());
        root->presentModalViewController(player, false);
        // The player's movie player is passed as the object to watch, so other players'
        // notifications are not counted. The token stays in a member for the whole test.
        finished_ = NotificationCenter::defaultCenter().addObserver(
            MoviePlayerController::PlaybackDidFinishNotification, &player->moviePlayer(),
            [this](const Notification&) { ++finished; });
    }

    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    // Not a movie: it lasts no time at all.
    std::shared_ptr<MoviePlayerViewController> player = MoviePlayerViewController::create("/nonexistent/movie.mov");
    int finished = 0;

private:
    NotificationToken finished_;
};

TEST_F(MoviePlayerViewControllerTest, PlaysOnceShownAndDismissesItselfWhenPlaybackEnds)
{
    EXPECT_EQ(player->moviePlayer().playbackState(), MoviePlaybackState::Playing);
    EXPECT_EQ(root->modalViewController(), player);
    // The movie lasts no time, so one short turn of the loop is enough for it to end and dismiss
    // the player.
    runFor(0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(root->modalViewController(), nullptr);
}

TEST_F(MoviePlayerViewControllerTest, DoneStopsPlaybackAndDismisses)
{
    std::shared_ptr<Button> done;
    // The button is found only among the player view's direct subviews, by its title.
    for (const auto& view : player->view()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(view); button && button->currentTitle() == "Done")
            done = button;
    ASSERT_TRUE(done);
    done->sendActionsForControlEvents(ControlEvents::TouchUpInside);
    // The notification is already counted when the action returns, before any turn of the loop.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player->moviePlayer().playbackState(), MoviePlaybackState::Stopped);
    EXPECT_EQ(root->modalViewController(), nullptr);
    // The zero-length movie would have ended by now, so this checks that stopping it already
    // counted as its only finish.
    runFor(1.0);
    EXPECT_EQ(finished, 1);
}

}
