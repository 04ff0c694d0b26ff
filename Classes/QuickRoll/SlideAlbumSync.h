#pragma once

#include "Platform/Foundation/DelayedCalls.h"

#include <functional>
#include <memory>

class SyncProgressOverlay;
class VKMedia;

namespace platform {
class View;
}

// The single-medium screen's export of its one medium to the photo album: the progress overlay
// over the screen with touches held, the write, a full bar, and half a second later the end.
// Main thread.
class SlideAlbumSync : public std::enable_shared_from_this<SlideAlbumSync> {
public:
    static constexpr double endDelay = 0.5;
    static constexpr double progressShare = 0.1;

    static std::shared_ptr<SlideAlbumSync> create();
    ~SlideAlbumSync();

    // `finished` is told after the overlay has gone and touches are let through again.
    void start(
        const std::shared_ptr<platform::View>& screen, std::shared_ptr<VKMedia> medium, std::function<void()> finished);

private:
    SlideAlbumSync();
    // Writes the medium the first time, ends the export the second.
    void step();
    void end();

    std::unique_ptr<SyncProgressOverlay> mSyncProgressView_;
    float mSyncProgressWidthPerPhoto_ = 0.0f;
    bool mExportPending_ = true;
    std::shared_ptr<VKMedia> medium_;
    std::function<void()> finished_;
    platform::DelayedCalls later_;
};
