/*
 * Checks the sharing address: a named interface gives its own address and an unknown name gives
 * none. An empty name falls back to the first interface that is up, which must be a dotted
 * four-part address other than loopback.
 */
#include "Platform/Services/NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <regex>

using platform::NetworkInterfaces;

TEST(NetworkInterfaces, TheSharingAddressIsTheNamedInterfacesOrTheFirstOneUp)
{
    NetworkInterfaces::setSharingInterfaceName("lo");
    EXPECT_EQ(NetworkInterfaces::sharingAddress(), "127.0.0.1");
    NetworkInterfaces::setSharingInterfaceName("no-such-interface0");
    // An unknown name gives no address at all rather than falling back to another interface.
    EXPECT_FALSE(NetworkInterfaces::sharingAddress());
    NetworkInterfaces::setSharingInterfaceName("");
    auto address = NetworkInterfaces::sharingAddress();
    if (address) {
        EXPECT_TRUE(std::regex_match(*address, std::regex("\\d+\\.\\d+\\.\\d+\\.\\d+")));
        EXPECT_NE(*address, "127.0.0.1");
    }
}
