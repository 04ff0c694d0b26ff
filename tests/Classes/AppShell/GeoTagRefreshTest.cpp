/*
 * Tests that drive the location refresh thread that the delegate's geotag timer starts, feeding
 * made-up fixes and errors through LocationManager's static feed and watching the results on a
 * RecordingScreen set as the geotag service's delegate. Each test builds on the fixture's launched
 * app: startRefresh starts the timer and polls the main loop until the thread has begun location
 * updates, and refreshEnded polls until the thread is gone and updates have stopped. Because the
 * clock is virtual, runFor jumps whole timer periods at once, while runMainUntil waits for the
 * real thread.
 */
#include "AppShellFixture.h"

#include "Classes/Model/VKGeoTagControllerDelegate.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Thread.h"
#include "Support/MainLoop.h"

#include <atomic>
#include <future>

using pelmo::test::runMainUntil;
using platform::Clock;
using platform::LocationManager;

namespace {

// Stores each answer and alert in order of arrival, and fails the test if either callback comes in
// off the main thread.
class RecordingScreen : public VKGeoTagControllerDelegate {
public:
    void currentLocationInfoRecieved(bool received) override
    {
        EXPECT_TRUE(platform::Thread::isMainThread());
        answers.push_back(received);
    }
    void updateRegion() override { }
    void showAlert(const std::string& message) override
    {
        EXPECT_TRUE(platform::Thread::isMainThread());
        alerts.push_back(message);
    }

    std::vector<bool> answers;
    std::vector<std::string> alerts;
};

// The timestamp is age seconds before now, so a negative age gives a future time; age -6 stamps
// the fix six seconds ahead of the clock.
platform::Location fix(double latitude, double longitude, double age = 0.0, double accuracy = 10.0)
{
    return { latitude, longitude, accuracy, Clock::now() - Clock::duration(age) };
}

class GeoTagRefreshTest : public AppShellFixture {
protected:
    // The service and screen members are already set up before this body runs, so the screen can
    // be attached right after the launch.
    GeoTagRefreshTest()
    {
        loadAndLaunch();
        service->setDelegate(screen);
    }

    // The refresh thread has started the location service and hears the hardware.
    void startRefresh()
    {
        delegate->startGeoTagTimer();
        ASSERT_TRUE(delegate->mIsThreadActive());
        // The thread turns updates on asynchronously, so the count is polled from the main loop
        // rather than read once.
        ASSERT_TRUE(runMainUntil([] { return LocationManager::updatingCount() == 1; }));
    }

    bool refreshEnded()
    {
        // Both parts matter: the thread can end while updates are still on, or the reverse.
        return runMainUntil([this] { return !delegate->mIsThreadActive(); }) && LocationManager::updatingCount() == 0;
    }

    std::shared_ptr<VKGeoTagDelegate> service = VKGeoTagDelegate::sharedGeoTagDelegate();
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

TEST_F(GeoTagRefreshTest, IgnoresOldAndInaccurateFixesWaitsThroughFailuresAndEndsOnAFreshFix)
{
    // No fix has been accepted yet, so the coordinate is still -1, -1.
    EXPECT_EQ(service->mCurrentLocation(), (VKCoordinate { -1.0, -1.0 }));
    startRefresh();

    // A fix stamped six seconds in the future, then one with a negative accuracy; neither moves
    // the coordinate, as checked below.
    LocationManager::feedLocation(fix(11.0, 21.0, -6.0));
    LocationManager::feedLocation(fix(12.0, 22.0, 0.0, -1.0));
    platform::LocationError network;
    network.code = platform::LocationError::Network;
    LocationManager::feedError(network);
    // The hardware's cached fix, two metres from where the device is now.
    LocationManager::feedLocation(fix(48.8566, 2.3522, 30.0));
    // The network failure turns into one alert with the localized body, while the refresh keeps
    // running.
    ASSERT_TRUE(runMainUntil([this] { return !screen->alerts.empty(); }));
    EXPECT_EQ(screen->alerts, std::vector<std::string> { platform::localizedString("NETWORK_ALERT_BODY") });
    EXPECT_EQ(service->mCurrentLocation(), (VKCoordinate { -1.0, -1.0 }));
    EXPECT_TRUE(delegate->mIsThreadActive());

    // Only this fix, 4.9 seconds old, is taken; it ends the thread and sets the coordinate.
    LocationManager::feedLocation(fix(48.85662, 2.3522, 4.9));
    EXPECT_TRUE(refreshEnded());
    EXPECT_EQ(service->mCurrentLocation(), (VKCoordinate { 48.85662, 2.3522 }));
    EXPECT_TRUE(runMainUntil([this] { return screen->answers.size() == 2; }));
    // Each failure answers false and the accepted fix answers true, in the order they were fed.
    EXPECT_EQ(screen->answers, (std::vector<bool> { false, true }));

    // The timer starts the next refresh three minutes later.
    platform::RunLoop::main().runFor(180.0);
    EXPECT_TRUE(delegate->mIsThreadActive());
}

TEST_F(GeoTagRefreshTest, DenialEndsTheRefreshStopsTheTimerAndIsAnnouncedOnce)
{
    // Counts only the service's DidRecievedGeoTagNotification posts; atomic so the count is sound
    // whichever thread posts.
    std::atomic<int> announced = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        DidRecievedGeoTagNotification, service.get(), [&](const platform::Notification&) { ++announced; });
    startRefresh();

    platform::LocationError denied;
    denied.code = platform::LocationError::Denied;
    LocationManager::feedError(denied);
    // Unlike the network failure, a denial ends the refresh on its own, gives no alert and clears
    // the access flag.
    EXPECT_TRUE(refreshEnded());
    EXPECT_TRUE(runMainUntil([this] { return !screen->answers.empty(); }));
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(service->mIsCLAccessAllowed());
    EXPECT_EQ(screen->answers, std::vector<bool> { false });
    EXPECT_TRUE(screen->alerts.empty());

    // 600 seconds covers more than three 180-second periods; no thread starting shows that the
    // denial also stopped the timer.
    platform::RunLoop::main().runFor(600.0);
    EXPECT_FALSE(delegate->mIsThreadActive());
    EXPECT_EQ(LocationManager::updatingCount(), 0);
    EXPECT_EQ(announced, 1);

    // Access comes back with the next fix.
    delegate->startGeoTagTimer();
    ASSERT_TRUE(runMainUntil([] { return LocationManager::updatingCount() == 1; }));
    // Any accepted fix sets the access flag again and ends this refresh as usual.
    LocationManager::feedLocation(fix(1.0, 2.0));
    EXPECT_TRUE(refreshEnded());
    EXPECT_TRUE(service->mIsCLAccessAllowed());
}

TEST_F(GeoTagRefreshTest, ForeignFailuresAreToldOnTheMainThreadWithTheirDomainAndCode)
{
    startRefresh();
    platform::LocationError foreign;
    foreign.errorDomain = "other.domain";
    foreign.code = 7;
    LocationManager::feedError(foreign);
    platform::LocationError unknown;
    // A default-constructed error falls back to the generic localized message.
    LocationManager::feedError(unknown);
    ASSERT_TRUE(runMainUntil([this] { return screen->alerts.size() == 2; }));
    // An error from another domain is shown raw: domain in quotes, two spaces, the code, and a
    // trailing newline.
    EXPECT_EQ(screen->alerts[0], "Error domain: \"other.domain\"  Error code: 7\n");
    EXPECT_EQ(screen->alerts[1], platform::localizedString("Your location could not be determined."));
    EXPECT_EQ(screen->answers, (std::vector<bool> { false, false }));
    // Neither failure ends the refresh.
    EXPECT_TRUE(delegate->mIsThreadActive());
}

// Holds the refresh thread inside a location callback until released.
class StuckListener : public platform::LocationManagerDelegate {
public:
    // Sets entered before blocking, so the main thread can see that the refresh thread is held
    // here.
    void locationManagerDidUpdateToLocation(
        LocationManager&, const platform::Location&, const platform::Location*) override
    {
        entered = true;
        release.get_future().wait();
    }
    void locationManagerDidFailWithError(LocationManager&, const platform::LocationError&) override { }

    std::atomic<bool> entered = false;
    std::promise<void> release;
};

TEST_F(GeoTagRefreshTest, RestartWaitsFiveSecondsForABusyThreadAndNeverRunsTwo)
{
    startRefresh();
    auto stuck = std::make_shared<StuckListener>();
    // Swaps out the manager's delegate, so the next fix blocks the thread in StuckListener instead
    // of reaching the service.
    service->mLocationManager()->setDelegate(stuck);
    LocationManager::feedLocation(fix(1.0, 2.0));
    ASSERT_TRUE(runMainUntil([&] { return stuck->entered.load(); }));

    const auto before = Clock::now();
    delegate->startGeoTagTimer();
    // The wait is measured on the virtual clock, so startGeoTagTimer's five-second give-up shows
    // as exactly 5.0.
    EXPECT_DOUBLE_EQ(Clock::seconds(Clock::now() - before), 5.0);
    EXPECT_TRUE(delegate->mIsThreadActive());

    // The stop asked of the busy thread holds: once free it ends, and no second thread waits on.
    stuck->release.set_value();
    EXPECT_TRUE(refreshEnded());

    // The new timer runs.
    platform::RunLoop::main().runFor(180.0);
    EXPECT_TRUE(delegate->mIsThreadActive());
}

}
