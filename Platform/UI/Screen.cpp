/*
 * One shared screen; its scale is read from the device on each call.
 */
#include "Platform/UI/Screen.h"

#include "Platform/Services/Device.h"

namespace platform {

Screen& Screen::mainScreen()
{
    static Screen screen;
    return screen;
}

double Screen::scale() const
{
    return Device::current().screenScale();
}

}
