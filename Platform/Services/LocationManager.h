#pragma once

#include "Platform/Foundation/Clock.h"

#include <memory>
#include <string>

namespace platform {

class LocationManager;

struct Location {
    double latitude = 0.0;
    double longitude = 0.0;
    // Metres; negative means the position is not valid.
    double horizontalAccuracy = 0.0;
    Clock::TimePoint timestamp;
};

struct LocationError {
    static constexpr const char* domain = "platform.location";
    enum Code { LocationUnknown = 0, Denied = 1, Network = 2 };

    std::string errorDomain = domain;
    int code = LocationUnknown;
};

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateToLocation(
        LocationManager& manager, const Location& newLocation, const Location* oldLocation)
        = 0;
    virtual void locationManagerDidFailWithError(LocationManager& manager, const LocationError& error) = 0;
};

// Positions and failures of the device's location hardware, which here is a test or the
// simulator feeding them (feedLocation, feedError). A manager that is updating hears each one on
// the run loop of the thread that started it; a position that moved less than the distance
// filter from the last live one delivered is held back. A cached position (taken before the
// manager started) holds nothing back: the first live fix after it comes through wherever it is.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static constexpr double bestAccuracy = -1.0;
    static constexpr double nearestTenMetersAccuracy = 10.0;
    static constexpr double distanceFilterNone = -1.0;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const;

    // The outside world, from any thread.
    static void feedLocation(const Location& location);
    static void feedError(const LocationError& error);
    // Managers updating now, across the process.
    static int updatingCount();

private:
    LocationManager() = default;
    void deliverLocation(const Location& location);
    void deliverError(const LocationError& error);
    bool isHeldBackByDistanceFilter(const Location& location) const;

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = bestAccuracy;
    double distanceFilter_ = distanceFilterNone;
    Clock::TimePoint startedAt_;
    std::unique_ptr<Location> lastDelivered_;
};

// Great-circle distance in metres.
double distanceBetween(const Location& a, const Location& b);

}
