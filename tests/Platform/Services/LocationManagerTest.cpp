/*
 * Tests how the location manager hands fed fixes and errors to its delegate. Nothing arrives
 * unless updating has started, stopping drops events that are queued but not yet delivered, and a
 * distance filter holds back small moves. Events are heard on the run loop of the thread that
 * started updating, and a destroyed manager hears nothing. Recorder keeps everything delivered and
 * the thread of the latest callback. settle pumps the current run loop so queued events are handed
 * over. Teardown resets the main run loop.
 */
#include "Platform/Services/LocationManager.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace {

// Keeps each delivered fix, each error code, whether a previous location came with each fix, and
// the thread id of the most recent callback of either kind.
struct Recorder : LocationManagerDelegate {
    std::vector<Location> fixes;
    std::vector<int> errors;
    std::vector<bool> hadPrevious;
    std::thread::id heardOn;
    void locationManagerDidUpdateToLocation(LocationManager&, const Location& location, const Location* old) override
    {
        fixes.push_back(location);
        hadPrevious.push_back(old != nullptr);
        heardOn = std::this_thread::get_id();
    }
    void locationManagerDidFailWithError(LocationManager&, const LocationError& error) override
    {
        errors.push_back(error.code);
        heardOn = std::this_thread::get_id();
    }
};

// Builds a fix at the given coordinates, with a fixed third field of 5.0 and a timestamp of now.
Location at(double latitude, double longitude)
{
    return { latitude, longitude, 5.0, Clock::now() };
}

class LocationManagerTest : public testing::Test {
protected:
    // Resetting the main run loop keeps events queued in one test from reaching the next test's
    // managers.
    ~LocationManagerTest() override { RunLoop::resetMain(); }

    // Runs the current thread's run loop for 0.01 s, which is what delivers events fed before it.
    void settle() { RunLoop::current().runFor(0.01); }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<LocationManager> manager = LocationManager::create();
};

TEST_F(LocationManagerTest, DeliversFedFixesAndErrorsOnlyWhileUpdating)
{
    manager->setDelegate(recorder);
    // Fed before startUpdatingLocation, so this fix must never reach the delegate, even after
    // settling.
    LocationManager::feedLocation(at(1, 1));
    settle();
    EXPECT_TRUE(recorder->fixes.empty());

    manager->startUpdatingLocation();
    LocationManager::feedLocation(at(48.85, 2.35));
    LocationManager::feedError({ LocationError::domain, LocationError::Network });
    settle();
    ASSERT_EQ(recorder->fixes.size(), 1u);
    EXPECT_EQ(recorder->fixes[0].latitude, 48.85);
    EXPECT_EQ(recorder->errors, (std::vector<int> { LocationError::Network }));

    LocationManager::feedLocation(at(40, 2));
    // The fix at (40, 2) is still queued when updating stops, so it is dropped rather than
    // delivered, and the count of updating managers falls back to 0.
    manager->stopUpdatingLocation(); // queued but not yet delivered: dropped
    settle();
    EXPECT_EQ(recorder->fixes.size(), 1u);
    EXPECT_EQ(LocationManager::updatingCount(), 0);
}

TEST_F(LocationManagerTest, TheDistanceFilterHoldsBackSmallMovesFromTheLastLiveFix)
{
    manager->setDelegate(recorder);
    manager->setDistanceFilter(10.0);
    manager->startUpdatingLocation();
    // Where the device was half a minute ago, at the very place it still is.
    Location cached = at(50.0, 8.0);
    // Backdating by 30 s makes this a stale fix at the very place the live fixes will report.
    cached.timestamp -= Clock::duration(30.0);
    LocationManager::feedLocation(cached);
    // With a 10 m filter, the live fix at 50.0 is still delivered even though it is 0 m from the
    // stale one, so distances count from the last live fix. The 5.5 m move is held back and the 22
    // m move passes, giving three fixes.
    for (double latitude : { 50.0, 50.00005 /* about 5.5 m */, 50.0002 /* about 22 m */ })
        LocationManager::feedLocation(at(latitude, 8.0));
    settle();
    ASSERT_EQ(recorder->fixes.size(), 3u);
    EXPECT_GT(recorder->fixes[1].timestamp, cached.timestamp);
    EXPECT_EQ(recorder->fixes[2].latitude, 50.0002);
    // Only the first delivered fix comes without a previous location.
    EXPECT_EQ(recorder->hadPrevious, (std::vector { false, true, true }));
    // 0.0002 degrees of latitude comes to about 22.2 m, which is over the 10 m filter.
    EXPECT_NEAR(distanceBetween(at(50, 8), at(50.0002, 8)), 22.2, 0.1);
}

TEST_F(LocationManagerTest, HearsOnTheRunLoopOfTheThreadThatStartedIt)
{
    std::atomic<bool> started = false;
    std::atomic<bool> heard = false;
    std::thread::id worker;
    // The worker creates and starts its own manager, then spins its own run loop until an error
    // shows up or 10 s pass.
    std::thread thread([&] {
        worker = std::this_thread::get_id();
        auto local = LocationManager::create();
        local->setDelegate(recorder);
        local->startUpdatingLocation();
        started = true;
        heard = RunLoop::current().runUntil([&] { return !recorder->errors.empty(); }, 10.0);
        local->stopUpdatingLocation();
    });
    // The main thread pumps its loop until the worker has started, so the error below is fed while
    // that manager is updating.
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return started.load(); }, 10.0));
    LocationManager::feedError({ LocationError::domain, LocationError::Denied });
    thread.join();
    EXPECT_TRUE(heard);
    // The callback ran on the worker's thread, not on the thread that fed the error.
    EXPECT_EQ(recorder->heardOn, worker);
}

TEST_F(LocationManagerTest, AManagerThatIsGoneHearsNothing)
{
    manager->setDelegate(recorder);
    manager->startUpdatingLocation();
    LocationManager::feedLocation(at(1, 1));
    // The manager is released while a fix is still queued; the fix is not delivered, and the
    // updating count returns to 0 without a stop call.
    manager.reset();
    settle();
    EXPECT_TRUE(recorder->fixes.empty());
    EXPECT_EQ(LocationManager::updatingCount(), 0);
}

}
