#pragma once

#include "Classes/ImageEdit/VKAnnotation.h"

// A rectangle or an ellipse on the unit square about the origin. The shape type must be set
// before the path is first asked for: the path is made once and kept.
class VKShapeAnnotation : public VKAnnotation {
public:
    static constexpr int kShapeRectangle = 0;
    static constexpr int kShapeEllipse = 1;

    using VKAnnotation::VKAnnotation;

    std::optional<platform::Path> bezierPath() override;
    void setShapeType(int type) { mShapeType_ = type; }

private:
    std::optional<platform::Path> mBezierPath_;
    bool madePath_ = false;
    int mShapeType_ = kShapeRectangle;
};
