#pragma once

#include "Platform/Foundation/Clock.h"

namespace platform {

// Installs a virtual clock (see Clock.h for the rules) for as long as it lives. It starts at the
// real clock's present reading, so time points taken before keep their meaning.
class VirtualClock {
public:
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
};

}
