/*
 * Keeps a process-wide registry of updating managers, each paired with the run loop it started on,
 * guarded by registryMutex. The feed functions copy that list and post a closure to each loop.
 * When the closure runs, it checks that its manager still exists and is still updating before
 * handing over the position or error. Delivery applies the distance filter against the last
 * position actually delivered, then calls the weakly held delegate. Entries hold managers weakly,
 * and dead ones are swept whenever the list is edited or fed.
 */
#include "Platform/Services/LocationManager.h"

#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace platform {

namespace {

// Who is updating, and the loop each one hears on.
struct Entry {
    std::weak_ptr<LocationManager> manager;
    std::shared_ptr<RunLoop> loop;
};

std::mutex registryMutex;
std::vector<Entry> updating;

bool isEntryOf(const Entry& entry, const LocationManager* manager)
{
    auto strong = entry.manager.lock();
    // An expired entry counts as a match, so each removal also sweeps dead entries; in the
    // destructor this is what removes the manager's own entry, whose weak pointer has already
    // expired.
    return !strong || strong.get() == manager;
}

// Each manager hears on its own loop; a manager stopped or gone by then hears nothing.
template <typename Deliver> void deliverToUpdating(Deliver deliver)
{
    std::vector<Entry> targets;
    {
        std::lock_guard lock(registryMutex);
        std::erase_if(updating, [](const Entry& entry) { return entry.manager.expired(); });
        // Closures are posted after the lock is released, since the check inside them takes
        // registryMutex again through isUpdating.
        targets = updating;
    }
    for (auto& entry : targets) {
        entry.loop->post([weak = entry.manager, deliver] {
            if (auto target = weak.lock(); target && target->isUpdating())
                deliver(*target);
        });
    }
}

}

std::shared_ptr<LocationManager> LocationManager::create()
{
    // The constructor is private, which std::make_shared cannot reach; a shared owner is needed
    // for weak_from_this in startUpdatingLocation.
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager()
{
    std::lock_guard lock(registryMutex);
    std::erase_if(updating, [this](const Entry& entry) { return isEntryOf(entry, this); });
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void LocationManager::startUpdatingLocation()
{
    startedAt_ = Clock::now();
    std::lock_guard lock(registryMutex);
    std::erase_if(updating, [this](const Entry& entry) { return isEntryOf(entry, this); });
    // Starting again replaces the old entry, so a manager has one entry and hears on the loop of
    // the thread that started it last.
    updating.push_back({ weak_from_this(), RunLoop::current().handle() });
}

void LocationManager::stopUpdatingLocation()
{
    std::lock_guard lock(registryMutex);
    std::erase_if(updating, [this](const Entry& entry) { return isEntryOf(entry, this); });
}

bool LocationManager::isUpdating() const
{
    std::lock_guard lock(registryMutex);
    return std::any_of(
        updating.begin(), updating.end(), [this](const Entry& entry) { return entry.manager.lock().get() == this; });
}

int LocationManager::updatingCount()
{
    std::lock_guard lock(registryMutex);
    return static_cast<int>(
        std::count_if(updating.begin(), updating.end(), [](const Entry& entry) { return !entry.manager.expired(); }));
}

void LocationManager::feedLocation(const Location& location)
{
    deliverToUpdating([location](LocationManager& manager) { manager.deliverLocation(location); });
}

void LocationManager::feedError(const LocationError& error)
{
    deliverToUpdating([error](LocationManager& manager) { manager.deliverError(error); });
}

void LocationManager::deliverLocation(const Location& location)
{
    // A held-back position leaves lastDelivered_ alone, so the filter measures from what the
    // delegate last saw: with a 100 m filter, fixes 60 m and then 120 m from it are held back and
    // then delivered.
    if (isHeldBackByDistanceFilter(location))
        return;
    // The delegate gets the previously delivered position, or null for the first.
    auto previous = std::move(lastDelivered_);
    lastDelivered_ = std::make_unique<Location>(location);
    if (auto delegate = delegate_.lock())
        delegate->locationManagerDidUpdateToLocation(*this, location, previous.get());
}

bool LocationManager::isHeldBackByDistanceFilter(const Location& location) const
{
    // Live means stamped at or after startedAt_; a filter of zero or less, such as
    // distanceFilterNone, never holds anything back.
    const bool lastWasLive = lastDelivered_ && lastDelivered_->timestamp >= startedAt_;
    return lastWasLive && distanceFilter_ > 0 && distanceBetween(*lastDelivered_, location) < distanceFilter_;
}

void LocationManager::deliverError(const LocationError& error)
{
    if (auto delegate = delegate_.lock())
        delegate->locationManagerDidFailWithError(*this, error);
}

double distanceBetween(const Location& a, const Location& b)
{
    constexpr double earthRadius = 6371000.0;
    const double radians = std::numbers::pi / 180.0;
    const double dLatitude = (b.latitude - a.latitude) * radians;
    const double dLongitude = (b.longitude - a.longitude) * radians;
    const double h = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(a.latitude * radians) * std::cos(b.latitude * radians) * std::sin(dLongitude / 2)
            * std::sin(dLongitude / 2);
    // The min keeps rounding from pushing asin past 1. One degree along a meridian gives h of
    // about 7.6e-5 and a distance of about 111,195 m.
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}
