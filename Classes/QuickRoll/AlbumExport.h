#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class VKMedia;

// One medium of the library exported to the photo album: a photo's full image through the
// album's picture writer, a video's movie file through its movie writer. The medium is marked
// synced (state slot 0 set to 2) at once, so that the grid shows the mark while the write runs;
// a write that fails puts the mark it had back, so that the mark never claims an export that did
// not happen. Main thread.
class AlbumExport {
public:
    static constexpr int syncedSlot = 0;
    static constexpr std::int16_t synced = 2;

    // Told on the main run loop once the write has ended.
    using Completion = std::function<void(bool exported)>;

    static void exportMedia(const std::shared_ptr<VKMedia>& media, Completion completion);
};
