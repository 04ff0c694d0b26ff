#pragma once

#include "Platform/Graphics/Geometry.h"

#include <optional>

namespace platform {

// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty. The builder methods prepend their
// step, so the step applies first to a point and the transform built so far afterwards, as
// the handset's translate/rotate/scale of a transform and of a context's CTM do.
class AffineTransform {
public:
    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a, double b, double c, double d, double tx, double ty)
        : a(a)
        , b(b)
        , c(c)
        , d(d)
        , tx(tx)
        , ty(ty)
    {
    }

    static AffineTransform translation(double tx, double ty);
    static AffineTransform rotation(double radians);
    static AffineTransform scaling(double sx, double sy);

    AffineTransform translatedBy(double tx, double ty) const;
    AffineTransform rotatedBy(double radians) const;
    AffineTransform scaledBy(double sx, double sy) const;
    // This transform first, then `next`.
    AffineTransform concat(const AffineTransform& next) const;
    // Empty when the transform collapses the plane (determinant 0).
    std::optional<AffineTransform> inverted() const;
    bool isIdentity() const;

    Point apply(Point point) const;
    Size apply(Size size) const;
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& rect) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

}
