/*
 * Checks that the shared Reachability reports the live interface status until an override is set
 * and then reports each override. Singletons::resetAll replaces the shared instance with one that
 * reports the live status again.
 */
#include "Platform/Services/Reachability.h"
#include "Platform/Foundation/Singletons.h"

#include <gtest/gtest.h>

using platform::NetworkStatus;
using platform::Reachability;

TEST(ReachabilityTest, AnOverrideAnswersUntilTheSingletonsAreReset)
{
    auto& reachability = Reachability::shared();
    // Read straight from the interfaces, as the baseline the shared instance must match with no
    // override.
    const auto real = Reachability::interfaceStatus();
    EXPECT_EQ(reachability.internetConnectionStatus(), real);

    for (auto status : { NetworkStatus::NotReachable, NetworkStatus::ReachableViaWWAN }) {
        reachability.setOverride(status);
        EXPECT_EQ(reachability.internetConnectionStatus(), status);
    }
    platform::Singletons::resetAll();
    // A fresh stand-in; one held from before keeps answering for whoever still holds it.
    EXPECT_EQ(Reachability::shared().internetConnectionStatus(), real);
}
