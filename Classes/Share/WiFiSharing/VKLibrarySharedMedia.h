#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"

#include <memory>

class VKMediaBase;

// The library's media as the WiFi servers may show them, read from the media store on every
// question so that a medium locked or deleted while sharing runs disappears at once.
class VKLibrarySharedMedia : public VKSharedMedia {
public:
    std::vector<long> sharedMediaIDs(Kind kind) const override;
    bool isShared(long mediaID, Kind kind) const override;
    Shape mediaSize(long mediaID) const override;
    double mediaDuration(long mediaID) const override;

private:
    // The record when the medium is saved, unlocked and of that kind.
    static std::shared_ptr<VKMediaBase> sharedRecord(long mediaID, Kind kind);
};
