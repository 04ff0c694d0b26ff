#pragma once

#include <optional>
#include <string>

namespace platform {

// The address other computers on the local network reach this device at.
class NetworkInterfaces {
public:
    // The dotted IPv4 address of the sharing interface: the one named by
    // setSharingInterfaceName (or PELMO_SHARING_INTERFACE) when set, else the first interface
    // that is up and not loopback. None when there is no such address.
    static std::optional<std::string> sharingAddress();
    // "" goes back to the first interface that is up.
    static void setSharingInterfaceName(const std::string& name);
};

}
