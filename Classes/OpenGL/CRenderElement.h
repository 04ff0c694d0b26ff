#pragma once

#include "Platform/Foundation/AtomicProperty.h"
#include "Platform/GL/GLES.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

// A textured rectangle of a GL view (view points, origin top-left), drawn only when it meets the
// visible rectangle. Its texture is given at the draw, or is the cache's texture of its graphic
// name (loaded from its picture when needed). Its fields may be set from a decoding thread.
class CRenderElement {
public:
    CRenderElement() = default;

    // Answers the GL texture it drew with (as given, or as the cache answered).
    GLuint drawSelf(GLuint textureID);

    std::optional<platform::Image> mGraphicImage() const { return mGraphicImage_.get(); }
    void setMGraphicImage(std::optional<platform::Image> image) { mGraphicImage_.set(std::move(image)); }
    std::optional<std::string> mGraphicID() const { return mGraphicID_.get(); }
    void setMGraphicID(std::optional<std::string> name) { mGraphicID_.set(std::move(name)); }
    platform::Rect mDisaplayRect() const { return mDisaplayRect_.get(); }
    void setMDisaplayRect(const platform::Rect& rect) { mDisaplayRect_.set(rect); }
    platform::Rect screenRect() const { return screenRect_.get(); }
    void setScreenRect(const platform::Rect& rect) { screenRect_.set(rect); }
    platform::Rect tex() const { return tex_.get(); }
    void setTex(const platform::Rect& rect) { tex_.set(rect); }
    int mTexID() const { return mTexID_; }
    void setMTexID(int textureID) { mTexID_ = textureID; }

private:
    platform::AtomicProperty<std::optional<platform::Image>> mGraphicImage_;
    platform::AtomicProperty<std::optional<std::string>> mGraphicID_;
    platform::AtomicProperty<platform::Rect> mDisaplayRect_;
    platform::AtomicProperty<platform::Rect> screenRect_ { platform::Rect { 0, 0, 320, 480 } };
    platform::AtomicProperty<platform::Rect> tex_ { platform::Rect { 0, 0, 1, 1 } };
    int mTexID_ = 0;
};
