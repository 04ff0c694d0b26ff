#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <optional>

// The fields of one `Photos` row that a media record carries.
struct MediaRow {
    std::int64_t mediaId = 0;
    bool locked = false;
    // The `States` blob; none when the column is NULL.
    std::optional<platform::Data> states;
    std::int16_t saveState = 0;
    platform::Size size;
    // `column5` not 0; a video's duration and orientation are read only then.
    bool isVideo = false;
    double duration = 0;
    int orientation = 0;
};
