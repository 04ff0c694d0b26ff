#pragma once

#include "Platform/Graphics/Image.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The drawable behind a GL view: a context gives a renderbuffer storage of this layer's size
// (renderbufferStorageFromLayer) and presents into it; the compositor shows the last frame
// presented. Safe to read from any thread: the screen grab of the recorder runs off the main one.
class GLLayer {
public:
    static std::shared_ptr<GLLayer> create();

    // The owning view keeps this at its bounds times its scale; storage is sized from it.
    void setDrawableSize(int width, int height);
    int drawableWidth() const;
    int drawableHeight() const;
    // An opaque layer's frames cover what lies below whatever alpha the renderer left in them.
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool isOpaque() const { return opaque_; }

    // Upright, one pixel per pixel of the renderbuffer; empty before the first present.
    std::optional<Image> presentedFrame() const;
    void setPresentedFrame(Image frame);

private:
    mutable std::mutex mutex_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    std::atomic<bool> opaque_ = false;
    std::optional<Image> presentedFrame_;
};

}
