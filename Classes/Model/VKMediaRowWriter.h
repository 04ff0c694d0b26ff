#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>

class VKMediaBase;

// The few row updates a media record makes, and the one row query it asks: all a record knows
// of the media store. The store hands each record a weak reference to itself as this interface
// when it makes or first lists the record; a record that outlives the store drops its writes.
// A record calls these with none of its own locks held, so an implementation may take any lock
// of its own and may read records.
class VKMediaRowWriter {
public:
    using MediaID = std::int64_t;

    virtual ~VKMediaRowWriter();

    // `SaveState`, from slot 4.
    virtual bool updateSaveStateForMediaWithState(MediaID mediaId, std::int16_t state) = 0;
    // The `States` blob, from slots 0 to 3.
    virtual bool upDateStateForMediaWithState(MediaID mediaId, const platform::Data& states) = 0;
    // Code 2 writes the record's lock flag as it reads now.
    virtual bool updateInfoForMedia(int code, const VKMediaBase& media) = 0;
    virtual bool setSizeForPhotoWithIDAndSize(MediaID mediaId, platform::Size size) = 0;
    virtual bool setDurationForVideo(double duration, MediaID mediaId) = 0;
    virtual bool setOrientationForVideo(double orientation, MediaID mediaId) = 0;
    // The row's kind.
    virtual bool isVideo(MediaID mediaId) = 0;
};
