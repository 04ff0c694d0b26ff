/*
 * Finds the dotted IPv4 address this device shares on. The interface name comes from
 * setSharingInterfaceName when it has been called, else from the PELMO_SHARING_INTERFACE
 * environment variable. With no name, the first IPv4 interface that is up and not loopback is
 * taken. The chosen name is file-level state behind one mutex, so it may be set and read on
 * different threads.
 */
#include "Platform/Services/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

namespace {

std::mutex nameLock;
std::optional<std::string> chosenName;

std::string wantedInterfaceName()
{
    std::lock_guard guard(nameLock);
    // Once set, even to "", the chosen name hides the environment variable; an empty name leads to
    // the first-up-interface rule below.
    if (chosenName)
        return *chosenName;
    const char* fromEnvironment = std::getenv("PELMO_SHARING_INTERFACE");
    return fromEnvironment ? fromEnvironment : "";
}

}

std::optional<std::string> NetworkInterfaces::sharingAddress()
{
    std::string wanted = wantedInterfaceName();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> found;
    for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        bool up = (entry->ifa_flags & IFF_UP) != 0;
        bool loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // A named interface matches on its name alone, whatever its up or loopback flags; the loop
        // stops at the first address that formats.
        bool matches = wanted.empty() ? (up && !loopback) : (wanted == entry->ifa_name);
        if (!matches)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            found = text;
    }
    ::freeifaddrs(list);
    return found;
}

void NetworkInterfaces::setSharingInterfaceName(const std::string& name)
{
    std::lock_guard guard(nameLock);
    chosenName = name;
}

}
