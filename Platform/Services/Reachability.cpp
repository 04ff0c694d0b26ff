/*
 * Tells whether the network can be reached, through one shared instance. An override set with
 * setOverride wins; otherwise the machine's interfaces are scanned afresh on every call. The mutex
 * guards only the override, and the scan runs after it is released.
 */
#include "Platform/Services/Reachability.h"

#include "Platform/Foundation/Singleton.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

Reachability& Reachability::shared()
{
    static Singleton<Reachability> instance;
    // The constructor is private, so the factory builds with new; make_shared could not reach the
    // constructor.
    return instance.reference([] { return std::shared_ptr<Reachability>(new Reachability()); });
}

NetworkStatus Reachability::internetConnectionStatus() const
{
    {
        std::lock_guard lock(mutex_);
        if (override_)
            return *override_;
    }
    return interfaceStatus();
}

void Reachability::setOverride(std::optional<NetworkStatus> status)
{
    std::lock_guard lock(mutex_);
    override_ = status;
}

NetworkStatus Reachability::interfaceStatus()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return NetworkStatus::NotReachable;
    bool reachable = false;
    for (ifaddrs* entry = interfaces; entry && !reachable; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        const bool up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
        const bool addressed = entry->ifa_addr
            && (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
        reachable = up && addressed;
    }
    freeifaddrs(interfaces);
    // The scan only ever answers NotReachable or ReachableViaWiFi; ReachableViaWWAN can come only
    // from an override.
    return reachable ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

}
