/*
 * Builds the shape's outline lazily, only once.
 */
#include "Classes/ImageEdit/VKShapeAnnotation.h"

std::optional<platform::Path> VKShapeAnnotation::bezierPath()
{
    if (!madePath_) {
        madePath_ = true;
        const platform::Rect unit { -0.5, -0.5, 1.0, 1.0 };
        platform::Path path;
        if (mShapeType_ == kShapeRectangle)
            path.addRect(unit);
        else if (mShapeType_ == kShapeEllipse)
            path.addEllipseInRect(unit);
        // A type other than the two known ones gives an empty path, kept as nothing and never
        // retried, since madePath_ is already set.
        if (!path.isEmpty())
            mBezierPath_ = std::move(path);
    }
    return mBezierPath_;
}
