#pragma once

#include "Platform/Foundation/Data.h"

#include <cstdint>
#include <span>

namespace pelmo::bench {

// What a new photo's save makes from the camera's JPEG: the medium image (fitted into 427 x 320,
// or 320 x 427 for an upright picture, times the screen scale, encoded at quality 1.0) and the
// 128 x 128 packed-RGB thumbnail. The picture is decoded once, already reduced by the decoder
// to the smallest size that still covers the medium image.
struct PhotoPipelineOutput {
    platform::Data medium;
    platform::Data thumbnail;
};

PhotoPipelineOutput makeMediumAndThumbnail(std::span<const std::uint8_t> jpeg, double screenScale);

// A photo-like JPEG (smooth light, shapes, sensor-like grain) for runs without a real photo.
platform::Data syntheticPhoto(int width, int height);

}
