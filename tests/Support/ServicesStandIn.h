#pragma once

#include "App/ServicesStandIn.h"

#include <gtest/gtest.h>

// The stand-in server of the web services for tests that talk to them: started once per test
// program (starting Python and making its certificates takes a while) and kept to its end. Each
// test points the settings at it again, since every TestHome starts with fresh defaults.
// Header only: it needs the App library, which only the test programs that use it link.
inline ServicesStandIn* servicesStandIn()
{
    static std::unique_ptr<ServicesStandIn> standIn = ServicesStandIn::start();
    if (standIn)
        standIn->pointApplicationHere();
    return standIn.get();
}

// The log entries that came after the first `from`.
inline platform::Array standInLogSince(std::size_t from)
{
    auto entries = servicesStandIn()->log().value_or(platform::Array {});
    return platform::Array(
        entries.begin() + static_cast<std::ptrdiff_t>(std::min(from, entries.size())), entries.end());
}

inline std::size_t standInLogSize()
{
    auto entries = servicesStandIn()->log();
    return entries ? entries->size() : 0;
}
