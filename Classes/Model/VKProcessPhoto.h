#pragma once

#include <cstdint>

// A screen that takes new media one at a time, as the media store returns their ids: the
// browser reviewing a burst, the photo editor and the video screen.
class VKProcessPhoto {
public:
    virtual ~VKProcessPhoto() = default;

    virtual void preProcessPhoto(std::int64_t mediaId) = 0;
};
