#pragma once

#include <string>

// What the location service tells the screen that wants the current position (a capture overlay
// or the geotag map screen), on the main thread.
class VKGeoTagControllerDelegate {
public:
    virtual ~VKGeoTagControllerDelegate() = default;

    virtual void currentLocationInfoRecieved(bool received) = 0;
    virtual void updateRegion() = 0;
    virtual void showAlert(const std::string& message) = 0;
};
