/*
 * Builds and combines 2-D affine transforms stored as six doubles. All composition goes through
 * concat, and the builder methods place their new step first. Inversion uses the closed form for a
 * 2×2 matrix plus translation, and a rectangle maps to the bounding box of its four mapped
 * corners.
 */
#include "Platform/Graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace platform {

AffineTransform AffineTransform::translation(double tx, double ty)
{
    return { 1, 0, 0, 1, tx, ty };
}

AffineTransform AffineTransform::rotation(double radians)
{
    double cosine = std::cos(radians);
    double sine = std::sin(radians);
    // Positive angles turn x toward y: rotation(π/2) maps (1, 0) to (0, 1).
    return { cosine, sine, -sine, cosine, 0, 0 };
}

AffineTransform AffineTransform::scaling(double sx, double sy)
{
    return { sx, 0, 0, sy, 0, 0 };
}

AffineTransform AffineTransform::translatedBy(double tx, double ty) const
{
    // The translation comes first: on a scaling(2, 2), translatedBy(5, 0) maps (1, 0) to (6, 0)
    // and then to (12, 0).
    return translation(tx, ty).concat(*this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const
{
    return rotation(radians).concat(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const
{
    return scaling(sx, sy).concat(*this);
}

AffineTransform AffineTransform::concat(const AffineTransform& next) const
{
    return {
        a * next.a + b * next.c,
        a * next.b + b * next.d,
        c * next.a + d * next.c,
        c * next.b + d * next.d,
        tx * next.a + ty * next.c + next.tx,
        tx * next.b + ty * next.d + next.ty,
    };
}

std::optional<AffineTransform> AffineTransform::inverted() const
{
    // Only an exactly zero determinant fails; a nearly singular matrix still inverts, to very
    // large entries.
    double determinant = a * d - b * c;
    if (determinant == 0.0)
        return std::nullopt;
    return AffineTransform {
        d / determinant,
        -b / determinant,
        -c / determinant,
        a / determinant,
        (c * ty - d * tx) / determinant,
        (b * tx - a * ty) / determinant,
    };
}

bool AffineTransform::isIdentity() const
{
    return *this == AffineTransform();
}

Point AffineTransform::apply(Point point) const
{
    return { a * point.x + c * point.y + tx, b * point.x + d * point.y + ty };
}

Size AffineTransform::apply(Size size) const
{
    // A size is a vector, so the translation is left out; a rotated size can come out with
    // negative components.
    return { a * size.width + c * size.height, b * size.width + d * size.height };
}

Rect AffineTransform::apply(const Rect& rect) const
{
    Point corners[] = {
        apply(Point { rect.minX(), rect.minY() }),
        apply(Point { rect.maxX(), rect.minY() }),
        apply(Point { rect.minX(), rect.maxY() }),
        apply(Point { rect.maxX(), rect.maxY() }),
    };
    auto [minX, maxX] = std::minmax({ corners[0].x, corners[1].x, corners[2].x, corners[3].x });
    auto [minY, maxY] = std::minmax({ corners[0].y, corners[1].y, corners[2].y, corners[3].y });
    return { minX, minY, maxX - minX, maxY - minY };
}

}
