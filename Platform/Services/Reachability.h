#pragma once

#include <mutex>
#include <optional>

namespace platform {

// The handset's numbering: 0 means no connection.
enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Whether the network can be reached: a real look at the machine's interfaces (one that is up,
// running and not loopback, with an address), unless a test or the simulator has set the answer.
class Reachability {
public:
    static Reachability& shared();

    NetworkStatus internetConnectionStatus() const;
    void setOverride(std::optional<NetworkStatus> status);

    // The look at the interfaces, without the override.
    static NetworkStatus interfaceStatus();

private:
    Reachability() = default;

    mutable std::mutex mutex_;
    std::optional<NetworkStatus> override_;
};

}
