/*
 * Receives fixes and failures from the platform location manager, drops fixes that are invalid or
 * too old, keeps the latest accepted coordinate and the access flag, and hands results to the one
 * delegate on the main thread. Starting reuses a held manager or makes one and registers the
 * service with it weakly. Stopping takes the manager out before stopping it. An accepted fix and a
 * denial both end the application delegate's refresh wait, while other failures leave it waiting.
 * A denial also stops the application delegate's geotag timer and posts
 * DidRecievedGeoTagNotification.
 */
#include "Classes/Model/VKGeoTagDelegate.h"

#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/Model/VKGeoTagControllerDelegate.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"

#include <cmath>
#include <cstdio>

namespace {

// The same figure is passed as the manager's distance filter, next to the nearest-ten-metres
// accuracy.
constexpr double accuracyAndDistanceFilter = 10.0;
// A fix further than this from now, either way, is a cached or a wrong one.
constexpr double maximumFixAge = 5.0;

std::string foreignErrorMessage(const platform::LocationError& error)
{
    char code[32];
    // The buffer holds "Error code: " and any int. Domain "X" with code 1 gives: Error domain: "X"
    // Error code: 1, then a newline.
    std::snprintf(code, sizeof code, "Error code: %d", error.code);
    return "Error domain: \"" + error.errorDomain + "\"  " + code + "\n";
}

}

std::shared_ptr<VKGeoTagDelegate> VKGeoTagDelegate::sharedGeoTagDelegate()
{
    static platform::Singleton<VKGeoTagDelegate> instance;
    // The constructor is private, so the shared pointer is built from new rather than make_shared.
    return instance.get([] { return std::shared_ptr<VKGeoTagDelegate>(new VKGeoTagDelegate()); });
}

void VKGeoTagDelegate::startUpdating()
{
    // A second start keeps the held manager, applies the settings to it again and restarts it.
    auto manager = mLocationManager();
    if (!manager) {
        manager = platform::LocationManager::create();
        setMLocationManager(manager);
    }
    manager->setDesiredAccuracy(platform::LocationManager::nearestTenMetersAccuracy);
    manager->setDistanceFilter(accuracyAndDistanceFilter);
    // weak_from_this works only because sharedGeoTagDelegate owns the service through a shared
    // pointer. The manager holds the service weakly.
    manager->setDelegate(weak_from_this());
    manager->startUpdatingLocation();
}

void VKGeoTagDelegate::stopUpdating()
{
    // exchange clears the held manager and returns it in one step, so when two stops race only one
    // gets it and calls stopUpdatingLocation.
    if (auto manager = mLocationManager_.exchange(nullptr))
        manager->stopUpdatingLocation();
}

void VKGeoTagDelegate::updateInformation(bool received)
{
    if (auto target = delegate())
        target->currentLocationInfoRecieved(received);
}

void VKGeoTagDelegate::locationManagerDidUpdateToLocation(
    platform::LocationManager&, const platform::Location& newLocation, const platform::Location*)
{
    // A negative accuracy ends the call before anything else: access is not marked allowed and the
    // refresh wait goes on.
    if (newLocation.horizontalAccuracy < 0)
        return;
    mIsCLAccessAllowed_ = true;
    // Timestamp minus now, truncated toward zero. A fix 5.9 s old gives -5 and is kept; one 6.2 s
    // old gives -6 and is dropped. The flag above is already set either way.
    const double age = std::trunc(platform::Clock::seconds(newLocation.timestamp - platform::Clock::now()));
    if (age < -maximumFixAge || age > maximumFixAge)
        return;
    setMCurrentLocation({ newLocation.latitude, newLocation.longitude });
    // updateInformation looks the delegate up again on the main thread, since it may be gone by
    // then.
    if (delegate())
        updateInformationOnMainThread(true);
    endRefreshWait();
}

void VKGeoTagDelegate::locationManagerDidFailWithError(platform::LocationManager&, const platform::LocationError& error)
{
    // Errors outside the platform's location domain show their raw domain and code rather than a
    // localized text.
    if (error.errorDomain != platform::LocationError::domain) {
        failureOtherThanDenial(foreignErrorMessage(error));
        return;
    }
    switch (error.code) {
    case platform::LocationError::Denied:
        accessDenied();
        break;
    case platform::LocationError::Network:
        failureOtherThanDenial(platform::localizedString("NETWORK_ALERT_BODY"));
        break;
    default:
        failureOtherThanDenial(platform::localizedString("Your location could not be determined."));
        break;
    }
}

// The manager keeps trying after these, and so the refresh thread keeps waiting.
void VKGeoTagDelegate::failureOtherThanDenial(std::string message)
{
    if (!delegate())
        return;
    updateInformationOnMainThread(false);
    showAlertOnMainThread(std::move(message));
}

void VKGeoTagDelegate::accessDenied()
{
    // The flag is cleared first, so listeners to the notification already read the denial.
    mIsCLAccessAllowed_ = false;
    // The timer belongs to the main run loop, so it is stopped there.
    platform::performOnMainThread([] {
        if (auto appDelegate = PelmoAppDelegate::appDelegate())
            appDelegate->invalidateGeoTagTimer();
    });
    platform::NotificationCenter::defaultCenter().post(DidRecievedGeoTagNotification, this);
    if (delegate())
        updateInformationOnMainThread(false);
    endRefreshWait();
}

void VKGeoTagDelegate::updateInformationOnMainThread(bool received)
{
    // The captured shared pointer keeps the service alive until the main thread runs the block.
    platform::performOnMainThread([self = shared_from_this(), received] { self->updateInformation(received); });
}

void VKGeoTagDelegate::showAlertOnMainThread(std::string message)
{
    // Held weakly: no alert is shown if the screen has gone by the time the main thread runs the
    // block.
    std::weak_ptr<VKGeoTagControllerDelegate> target = delegate();
    platform::performOnMainThread([target, message = std::move(message)] {
        if (auto strong = target.lock())
            strong->showAlert(message);
    });
}

void VKGeoTagDelegate::endRefreshWait()
{
    // The fetched flag is what ends the refresh thread's wait. Without an application delegate
    // nothing happens.
    if (auto appDelegate = PelmoAppDelegate::appDelegate())
        appDelegate->setMIsInfoFetched(true);
}
