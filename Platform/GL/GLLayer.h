#pragma once

#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Image.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The drawable behind a GL view: a context gives a renderbuffer storage of this layer's size
// (renderbufferStorageFromLayer) and presents into it; the compositor shows the last frame
// presented. Safe to read from any thread: the screen grab of the recorder runs off the main one.
class GLLayer {
public:
    // Drawable properties: whether the pixels stay after a present (a bool), and how they are
    // stored (a string).
    static constexpr const char* retainedBackingKey = "RetainedBacking";
    static constexpr const char* colorFormatKey = "ColorFormat";
    static constexpr const char* colorFormatRGBA8 = "RGBA8";

    static std::shared_ptr<GLLayer> create();

    // The owning view keeps this at its bounds times its scale; storage is sized from it.
    void setDrawableSize(int width, int height);
    int drawableWidth() const;
    int drawableHeight() const;
    // An opaque layer's frames cover what lies below whatever alpha the renderer left in them.
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool isOpaque() const { return opaque_; }

    // Keeps the properties as given and answers the keys among them this platform cannot honour,
    // which it also logs. Storage is always RGBA8. A renderbuffer keeps its pixels after a
    // present, which serves either retained-backing value: without retained backing the pixels
    // after a present are merely not promised.
    std::vector<std::string> setDrawableProperties(Value::Dictionary properties);
    Value::Dictionary drawableProperties() const;

    // Upright, one pixel per pixel of the renderbuffer; empty before the first present.
    std::optional<Image> presentedFrame() const;
    void setPresentedFrame(Image frame);

    // Called, on the presenting thread, after every present of any layer: the display above this
    // layer of the platform shows the new frame through it.
    using PresentObserver = void (*)();
    static void setPresentObserver(PresentObserver observer);

private:
    mutable std::mutex mutex_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    std::atomic<bool> opaque_ = false;
    Value::Dictionary drawableProperties_;
    std::optional<Image> presentedFrame_;
};

}
