/*
 * Installs the virtual clock on construction and uninstalls it on destruction.
 */
#include "Platform/Foundation/VirtualClock.h"

namespace platform {

VirtualClock::VirtualClock()
{
    Clock::installVirtual();
}

VirtualClock::~VirtualClock()
{
    Clock::uninstallVirtual();
}

}
