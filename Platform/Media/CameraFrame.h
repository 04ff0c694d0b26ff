#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>

namespace platform {

// One picture from the camera: its number in the camera's sequence, the picture upright, and the
// JPEG bytes the camera hands out for it (a JPEG file fed to the camera comes out byte for byte).
struct CameraFrame {
    std::uint64_t number = 0;
    Image image;
    std::shared_ptr<const Data> jpeg;
};

}
