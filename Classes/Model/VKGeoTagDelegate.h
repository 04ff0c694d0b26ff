#pragma once

#include "Platform/Foundation/AtomicProperty.h"
#include "Platform/Services/LocationManager.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

class VKGeoTagControllerDelegate;

// Posted when location access was denied, with the service as the object.
inline constexpr std::string_view DidRecievedGeoTagNotification = "DidRecievedGeoTagNotification";

// A position on the earth in degrees; -1 in both means none.
struct VKCoordinate {
    double latitude = -1.0;
    double longitude = -1.0;

    bool operator==(const VKCoordinate&) const = default;
};

// The process-wide location service. It keeps the latest acceptable position and whether
// location access is allowed, tells one delegate when a position arrived or failed, and tells
// everyone of a denial ("DidRecievedGeoTagNotification"). The location manager it makes hears on
// the run loop of the thread that started updating (the application delegate's refresh thread,
// or the geotag map screen's main thread); the delegate hears on the main thread only.
class VKGeoTagDelegate : public platform::LocationManagerDelegate,
                         public std::enable_shared_from_this<VKGeoTagDelegate> {
public:
    static std::shared_ptr<VKGeoTagDelegate> sharedGeoTagDelegate();

    void startUpdating();
    void stopUpdating();

    // Read by the capture controllers on other threads: latitude and longitude always belong
    // to one fix.
    VKCoordinate mCurrentLocation() const { return mCurrentLocation_.get(); }
    void setMCurrentLocation(VKCoordinate location) { mCurrentLocation_.set(location); }
    bool mIsCLAccessAllowed() const { return mIsCLAccessAllowed_; }
    void setMIsCLAccessAllowed(bool allowed) { mIsCLAccessAllowed_ = allowed; }
    std::shared_ptr<VKGeoTagControllerDelegate> delegate() const { return delegate_.get().lock(); }
    void setDelegate(std::weak_ptr<VKGeoTagControllerDelegate> delegate) { delegate_.set(std::move(delegate)); }
    std::shared_ptr<platform::LocationManager> mLocationManager() const { return mLocationManager_.get(); }
    void setMLocationManager(std::shared_ptr<platform::LocationManager> manager)
    {
        mLocationManager_.set(std::move(manager));
    }

    // Main thread: passes the answer on to the delegate.
    void updateInformation(bool received);

    void locationManagerDidUpdateToLocation(platform::LocationManager& manager, const platform::Location& newLocation,
        const platform::Location* oldLocation) override;
    void locationManagerDidFailWithError(
        platform::LocationManager& manager, const platform::LocationError& error) override;

private:
    VKGeoTagDelegate() = default;

    void updateInformationOnMainThread(bool received);
    void showAlertOnMainThread(std::string message);
    void failureOtherThanDenial(std::string message);
    void accessDenied();
    static void endRefreshWait();

    // The manager is made and dropped on the refresh thread and read on the main one.
    platform::AtomicProperty<std::shared_ptr<platform::LocationManager>> mLocationManager_;
    platform::AtomicProperty<std::weak_ptr<VKGeoTagControllerDelegate>> delegate_;
    platform::AtomicProperty<VKCoordinate> mCurrentLocation_;
    std::atomic<bool> mIsCLAccessAllowed_ = true;
};
