#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The drawable behind a GL view: a context gives a renderbuffer storage of this layer's size
// (renderbufferStorageFromLayer) and presents into it; the compositor shows the last frame
// presented. Safe to read from any thread: the screen grab of the recorder runs off the main one.
class GLLayer {
public:
    struct Frame {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba; // premultiplied R, G, B, A; top row first
    };

    static std::shared_ptr<GLLayer> create();

    // The owning view keeps this at its bounds times its scale; storage is sized from it.
    void setDrawableSize(int width, int height);
    int drawableWidth() const;
    int drawableHeight() const;

    // Empty before the first present.
    std::shared_ptr<const Frame> presentedFrame() const;
    void setPresentedFrame(std::shared_ptr<const Frame> frame);

private:
    mutable std::mutex mutex_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    std::shared_ptr<const Frame> presentedFrame_;
};

}
