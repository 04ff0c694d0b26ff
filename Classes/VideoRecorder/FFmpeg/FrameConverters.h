#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The recorder grabs the screen as 32-bit pixels (memory order blue, green, red, alpha; rows
// without padding) and the encoder takes planar YUV 4:2:0. These functions turn the top-left
// region of a grab into one encoder frame and apply the user's video filter on the way.
//
// A frame is either a copy (one screen point per frame pixel: w = W, h = H) or a 2:1 reduction
// (w = W/2, h = H/2). The rotated converter also turns the picture a quarter turn
// counter-clockwise; for it W and H describe the landscape frame (W the long side) and source rows
// are H points long. On a double-scale screen every point is two pixels each way.
//
// The converters trust their arguments: the source must hold the region, w and h must be even and
// the destination must hold w*h*3/2 bytes.

// The bytes of one screen grab; shared so that handing it between threads copies nothing.
using ScreenGrab = std::shared_ptr<const std::vector<std::uint8_t>>;

struct YuvPlanes {
    std::uint8_t* y = nullptr;
    std::uint8_t* u = nullptr;
    std::uint8_t* v = nullptr;
};

// How the frames of one recording are made.
struct FrameGeometry {
    int regionWidth = 0;
    int regionHeight = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int filterIndex = 0;
    bool isRotated = false;
    bool doubleScaleScreen = false;

    int frameSize() const { return frameWidth * frameHeight * 3 / 2; }
};

constexpr int videoFilterCount = 13;

int convertFrameUpright(const std::uint8_t* source, int regionWidth, int regionHeight, YuvPlanes destination,
    int frameWidth, int frameHeight, int filterIndex, bool doubleScaleScreen);
int convertFrameRotated(const std::uint8_t* source, int regionWidth, int regionHeight, YuvPlanes destination,
    int frameWidth, int frameHeight, int filterIndex, bool doubleScaleScreen);

// Lays the planes out one after another in `destination` (U at w*h, V at w*h*5/4) and picks the
// converter by the geometry's orientation. A null grab, or one smaller than the region, leaves the
// destination untouched.
void convertQueuedFrame(const FrameGeometry& geometry, const ScreenGrab& grab, std::uint8_t* destination);

// One source pixel word (red in bits 16-23) through filter `filterIndex`, as red, green, blue, 255.
// The mirror filters move pixels rather than change them, so they return the colour unchanged.
std::array<std::uint8_t, 4> filterPixelToRGBA(std::uint32_t pixel, int filterIndex);
