/*
 * Tests the notification center. Observers register a name, an optional poster to listen to and a
 * handler, and get back a token whose removal or destruction ends the registration. A post runs
 * the matching handlers synchronously on the posting thread, in the order they were added. The
 * tests also check three things: removal during a post takes effect at once, an observer added
 * during a post is not called by that post, and removal from another thread returns only after a
 * handler already running has finished.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Thread.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationToken;

namespace {

// Names of our own: the application's names belong to the classes that post them.
constexpr std::string_view saved = "Saved";
constexpr std::string_view uploaded = "Uploaded";
constexpr std::string_view badge = "Badge";
constexpr std::string_view slow = "Slow";

}

TEST(NotificationCenter, APostReachesItsObserversAtOnceOnThePostingThread)
{
    NotificationCenter center;
    int store = 0;
    std::vector<std::string> heard;
    // A null poster means this observer hears "Saved" from any object; the note carries the
    // posting object and the user-info map given to post.
    auto first = center.addObserver(saved, nullptr, [&](const Notification& note) {
        EXPECT_EQ(note.object, &store);
        EXPECT_EQ(std::any_cast<int>(note.userInfo.at("VideoModel")), 42);
        heard.push_back("first");
    });
    auto second = center.addObserver(saved, nullptr, [&](const Notification&) { heard.push_back("second"); });
    auto other = center.addObserver(uploaded, nullptr, [&](const Notification&) { heard.push_back("other"); });

    center.post(saved, &store, { { "VideoModel", 42 } });
    // Only the two "Saved" observers ran, in registration order; the "Uploaded" observer was not
    // called.
    EXPECT_EQ(heard, (std::vector<std::string> { "first", "second" }));

    std::optional<bool> postedOnMain;
    auto threadCheck = center.addObserver(
        uploaded, nullptr, [&](const Notification&) { postedOnMain = platform::Thread::isMainThread(); });
    // The handler runs on the worker that posted and is not moved to the main thread, so
    // isMainThread reads false.
    std::thread([&] { center.post(uploaded); }).join();
    EXPECT_EQ(postedOnMain, false);
}

TEST(NotificationCenter, ObserversChooseTheirPoster)
{
    NotificationCenter center;
    int queue = 0, store = 0;
    struct Case {
        const void* observed;
        const void* poster;
        bool heard;
    };
    // A null observed object matches every poster; a non-null one matches only that exact pointer,
    // so a post with a null poster reaches only observers that watch every poster.
    const Case cases[] = {
        { &queue, &queue, true },
        { &queue, &store, false },
        { &queue, nullptr, false },
        { nullptr, &store, true },
        { nullptr, nullptr, true },
    };
    for (const auto& test : cases) {
        bool heard = false;
        // The token lives for one pass only, so each case's observer is removed before the next
        // case posts, and no stale handler writes to a heard that is gone.
        auto token = center.addObserver(badge, test.observed, [&](const Notification&) { heard = true; });
        center.post(badge, test.poster);
        EXPECT_EQ(heard, test.heard) << "observing " << test.observed << ", posted by " << test.poster;
    }
}

TEST(NotificationCenter, RemovalDuringAPostIsSafeAndFinal)
{
    NotificationCenter center;
    std::vector<std::string> heard;
    NotificationToken self, victim, added;
    // During the first post this handler removes itself and the not-yet-called victim, and adds a
    // new observer: victim is never heard, and "added" is heard only on the second post.
    self = center.addObserver(saved, nullptr, [&](const Notification&) {
        heard.push_back("self");
        self.remove();
        victim.remove();
        added = center.addObserver(saved, nullptr, [&](const Notification&) { heard.push_back("added"); });
    });
    victim = center.addObserver(saved, nullptr, [&](const Notification&) { heard.push_back("victim"); });
    std::optional<NotificationToken> owner = center.addObserver(
        saved, nullptr, [&](const Notification&) { heard.push_back("owner"); });

    center.post(saved);
    // Destroying the token held in the optional removes its observer, so the second post reaches
    // only "added".
    owner.reset();
    center.post(saved);
    EXPECT_EQ(heard, (std::vector<std::string> { "self", "owner", "added" }));
}

TEST(NotificationCenter, RemovingFromAnotherThreadWaitsForAPostUnderWay)
{
    NotificationCenter center;
    std::mutex mutex;
    std::vector<std::string> order;
    auto note = [&](const std::string& what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
    };
    // inside says the handler has started, release lets it finish, and removing says the remover
    // thread has begun.
    std::atomic<bool> inside = false, release = false, removing = false;
    auto token = center.addObserver(slow, nullptr, [&](const Notification&) {
        inside = true;
        while (!release)
            std::this_thread::yield();
        note("handler done");
    });
    std::thread poster([&] { center.post(slow); });
    // Pumps the main loop until the handler is running on the poster thread, so the removal below
    // falls in the middle of a post.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return inside.load(); }));
    std::thread remover([&] {
        removing = true;
        token.remove();
        note("removed");
    });
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return removing.load(); }));
    release = true;
    poster.join();
    remover.join();
    // "removed" can be noted only after remove() returns, so this order shows that the removal
    // waited for the running handler.
    EXPECT_EQ(order, (std::vector<std::string> { "handler done", "removed" }));
}
