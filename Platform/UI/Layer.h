#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <memory>
#include <optional>

namespace platform {

class GLLayer;

// What the compositor draws for one view besides its background: a picture (set directly, as a
// snapshot is, or drawn by the view into a bitmap), a GL drawable, and the frame around it.
class Layer {
public:
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform) { transform_ = transform; }

    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = color; }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

    const std::optional<Image>& contents() const { return contents_; }
    void setContents(std::optional<Image> contents);

    const std::shared_ptr<GLLayer>& glLayer() const { return glLayer_; }
    void setGLLayer(std::shared_ptr<GLLayer> layer) { glLayer_ = std::move(layer); }

    // The compositor's converted copy of the contents, dropped whenever the contents change.
    const std::shared_ptr<void>& compositorCache() const { return compositorCache_; }
    void setCompositorCache(std::shared_ptr<void> cache) const { compositorCache_ = std::move(cache); }

private:
    AffineTransform transform_;
    double borderWidth_ = 0.0;
    Color borderColor_ { 0.0, 0.0, 0.0, 1.0 };
    double cornerRadius_ = 0.0;
    bool masksToBounds_ = false;
    std::optional<Image> contents_;
    std::shared_ptr<GLLayer> glLayer_;
    mutable std::shared_ptr<void> compositorCache_;
};

}
