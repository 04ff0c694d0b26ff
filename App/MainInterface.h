#pragma once

#include <memory>

class PelmoAppDelegate;

// What the handset's main interface file holds: the window, the application delegate, the camera
// screen and the shared GL view, connected to each other and to the application. Made before the
// launch, once per process (tests make it once per case).
class MainInterface {
public:
    static std::shared_ptr<PelmoAppDelegate> load();
};
