#pragma once

#include <functional>

namespace platform {

// Every singleton of the application registers how to tear itself down, so that a test can start
// from nothing with resetAll. A singleton made again afterwards starts fresh.
class Singletons {
public:
    static void registerReset(std::function<void()> reset);
    // Latest registered first, since a later singleton may use an earlier one while it goes.
    static void resetAll();
};

}
