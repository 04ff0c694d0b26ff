/*
 * Drives the splash on fixed-function GL ES. Brush stamps are drawn as quads into a
 * half-resolution mask target, then texture-combine passes mix the colour picture, its grey copy
 * and the mask into the composed target, which present draws to the screen. SplashMapping turns
 * canvas points into target pixels, stampRects spaces stamps along each segment and culls them per
 * tile, and blendFor decides whether a stroke adds to or subtracts from the mask. The methods
 * restore the GL state that later calls rely on: the clear colour goes back to zero, texturing to
 * one unit in modulate mode, and blending off after stroking.
 */
#include "Classes/ImageEdit/ColorSplash/SplashRenderer.h"

#include "Classes/ImageEdit/ColorSplash/CSPath.h"
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Example: 300 gives 512, 256 stays 256, and 0 or a negative side gives 1.
int powerOfTwoAtLeast(int side)
{
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(1, side))));
}

// One unit is one pixel of a width-by-height viewport, with y growing upwards; the modelview
// matrix is left current.
void orthographic(double width, double height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// One texture unit set to combine: RGB by `mode` over one or two sources, alpha the texture's.
struct Combine {
    GLenum mode = GL_REPLACE;
    GLenum operand0 = GL_SRC_COLOR;
    GLenum source1 = GL_PREVIOUS;
    GLenum operand1 = GL_SRC_COLOR;
};

// Both the active and the client-active unit are set, because the coordinate array is per-unit
// client state; source 0 is always this unit's texture.
void useUnit(GLenum unit, const Texture2D& texture, const Combine& combine, const GLfloat* coordinates)
{
    glActiveTexture(unit);
    glClientActiveTexture(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.name());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(combine.mode));
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, static_cast<GLint>(combine.operand0));
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, static_cast<GLint>(combine.source1));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, static_cast<GLint>(combine.operand1));
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

// Back to one plain texture unit, as stamping and the final pass want it.
void singleUnit()
{
    // Unit 0 is left active in modulate mode, so the current glColor multiplies the bound texture,
    // which is how drawStamps tints the brush.
    glActiveTexture(GL_TEXTURE1);
    glClientActiveTexture(GL_TEXTURE1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The corners are listed in the same order as the strips' vertices: bottom-left, bottom-right,
// top-left, top-right.
std::array<GLfloat, 8> coordinatesOf(const Texture2D& texture)
{
    return { 0, 0, texture.maxS(), 0, 0, texture.maxT(), texture.maxS(), texture.maxT() };
}

}

platform::Point SplashMapping::map(platform::Point canvas) const
{
    // Example: canvasHeight 480, point (50, 400), shown origin (10, 40), scale 2 and origin 0 give
    // fromTop 80 and the target point (80, 80).
    const double fromTop = canvasHeight - canvas.y;
    return { (canvas.x - shown.origin.x) * scaleX - origin.x, (fromTop - shown.origin.y) * scaleY - origin.y };
}

platform::Size SplashMapping::stampSize(float lineWidth) const
{
    // Example: a line width of 32 gives a 50-point stamp, which becomes 100 by 100 target pixels
    // at scale 2.
    const double side = SplashRenderer::kStampSide * lineWidth / SplashRenderer::kDefaultLineWidth;
    return { side * scaleX, side * scaleY };
}

std::array<float, 4> SplashRenderer::tintOf(int code)
{
    // The mask stores the complement of what shows: the tinted pass keeps grey × (1 − mask), so
    // code 0's (0, 1, 1) at full coverage leaves grey × (1, 0, 0).
    switch (code) {
    case 1:
        return { 0, 0, 1, 1 };
    case 2:
        return { 1, 0, 1, 1 };
    case 3:
        return { 1, 1, 0, 1 };
    case 4:
        return { 0.5f, 1, 0.5f, 1 };
    default:
        return { 0, 1, 1, 1 };
    }
}

void SplashRenderer::greyOf(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* grey)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = rgba + i * 4;
        // The weights sum to 256, so white stays 255: (255 × 256 + 128) >> 8. Adding 128 rounds to
        // the nearest level.
        const auto level = static_cast<std::uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
        std::uint8_t* q = grey + i * 4;
        q[0] = q[1] = q[2] = level;
        q[3] = 255;
    }
}

bool SplashRenderer::setPictures(const platform::Image& colour, const platform::Image& grey)
{
    mOriginalTexture_ = Texture2D::initWithImageFilter(colour, GL_LINEAR);
    mGreyTexture_ = Texture2D::initWithImageFilter(grey, GL_LINEAR);
    return mOriginalTexture_ && mGreyTexture_;
}

bool SplashRenderer::setBrush(const platform::Image& brush)
{
    mBrush_ = Texture2D::initWithImageFilter(brush, GL_LINEAR);
    return static_cast<bool>(mBrush_);
}

bool SplashRenderer::createTarget(Target& target, int width, int height, std::int32_t pixelFormat)
{
    // The texture is allocated at power-of-two sides with no data, and the requested size is
    // passed as its content size; width 300 gives a 512-wide texture with 300 in use.
    target.texture = Texture2D::initWithDataPixelFormatPixelsWidePixelsHighContentSizeFilter(nullptr, pixelFormat,
        static_cast<std::uint32_t>(powerOfTwoAtLeast(width)), static_cast<std::uint32_t>(powerOfTwoAtLeast(height)),
        { static_cast<double>(width), static_cast<double>(height) }, GL_LINEAR);
    target.framebuffer = platform::GLFramebuffer::generate();
    if (!target.texture || !target.framebuffer)
        return false;
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, target.framebuffer.name());
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, target.texture->name(), 0);
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        return false;
    // The clear uses the current clear colour, which the other methods leave at zero, so a new
    // target starts empty.
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

bool SplashRenderer::createTargets(int width, int height, std::int32_t pixelFormat)
{
    // The old targets are released first, so a failed call leaves none and hasTargets returns
    // false.
    releaseTargets();
    width_ = width;
    height_ = height;
    // The mask is half size, rounded up: 255 gives 128, and the tile side 256 also gives 128.
    // composed_ is made last, so hasTargets is true only when all four targets exist.
    const bool made = createTarget(mask_, (width + 1) / 2, (height + 1) / 2, pixelFormat)
        && createTarget(colourPart_, width, height, pixelFormat) && createTarget(greyPart_, width, height, pixelFormat)
        && createTarget(composed_, width, height, pixelFormat);
    if (!made)
        releaseTargets();
    return made;
}

void SplashRenderer::releaseTargets()
{
    for (Target* target : { &mask_, &colourPart_, &greyPart_, &composed_ }) {
        target->framebuffer.reset();
        target->texture.reset();
    }
}

void SplashRenderer::bindTarget(const Target& target) const
{
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, target.framebuffer.name());
    const platform::Size content = target.texture->contentSize();
    // The viewport covers only the content, not the padded texture, so with the matching
    // projection one unit is one target pixel.
    glViewport(0, 0, static_cast<GLsizei>(content.width), static_cast<GLsizei>(content.height));
    orthographic(content.width, content.height);
}

void SplashRenderer::clearFBOToDefaults()
{
    if (!hasTargets())
        return;
    // The halves are cleared to white, then the colour is set back to zero, which clearMask and
    // later clears rely on to empty the mask.
    glClearColor(1, 1, 1, 1);
    for (const Target* target : { &colourPart_, &greyPart_ }) {
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, target->framebuffer.name());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(0, 0, 0, 0);
    clearMask();
}

void SplashRenderer::clearMask()
{
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, mask_.framebuffer.name());
    glClear(GL_COLOR_BUFFER_BIT);
}

// Colour strokes add to the mask; grey strokes take the stamp's colour away from it again.
void SplashRenderer::blendFor(int type)
{
    // Grey strokes scale the destination by one minus the stamp colour, so a full white stamp
    // erases; colour strokes add the stamp colour weighted by its alpha.
    glEnable(GL_BLEND);
    if (type == CSPath::kGreyBrush)
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void SplashRenderer::renderLineFromPointToPoint(
    platform::Point from, platform::Point to, const SplashMapping& mapping, float lineWidth, int type)
{
    if (!hasTargets() || !mBrush_)
        return;
    std::vector<platform::Rect> rects;
    stampRects(from, to, mapping.stampSize(lineWidth), mapping, rects);
    blendFor(type);
    drawStamps(rects);
    glDisable(GL_BLEND);
}

void SplashRenderer::stampRects(platform::Point from, platform::Point to, platform::Size side,
    const SplashMapping& mapping, std::vector<platform::Rect>& rects)
{
    const platform::Point start = mapping.map(from);
    const platform::Point end = mapping.map(to);
    const auto outside = [&](double low, double high, double stampSide) {
        const double tile = *mapping.tileSide;
        // A range counts as outside when it ends more than one stamp before 0 or starts more than
        // one stamp past the tile side, both measured in target pixels after mapping.
        return high < -stampSide || low > tile + stampSide;
    };
    // A tile takes only the segments that can reach it; one that merely starts far away may
    // still cross it.
    if (mapping.tileSide
        && (outside(std::min(start.x, end.x), std::max(start.x, end.x), side.width)
            || outside(std::min(start.y, end.y), std::max(start.y, end.y), side.height)))
        return;
    // The spacing is in canvas points, so a tile receives exactly the stamps the screen showed.
    const double length = std::hypot(to.x - from.x, (to.y - from.y));
    // Example: a 13-point segment gives 3 stamps, at fractions 0, 1/3 and 2/3, so the end point
    // itself is not stamped. A zero-length segment still gets one stamp.
    const int count = std::max(1, static_cast<int>(std::ceil(length / kStampSpacing)));
    for (int i = 0; i < count; ++i) {
        const double f = static_cast<double>(i) / count;
        const platform::Point centre { start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f };
        if (mapping.tileSide && (outside(centre.x, centre.x, side.width) || outside(centre.y, centre.y, side.height)))
            continue;
        // Halving converts target pixels to mask pixels, because the mask is half the size of the
        // targets.
        rects.push_back(
            { (centre.x - side.width / 2) / 2, (centre.y - side.height / 2) / 2, side.width / 2, side.height / 2 });
    }
}

void SplashRenderer::drawStamps(const std::vector<platform::Rect>& rects)
{
    if (rects.empty())
        return;
    singleUnit();
    glEnableClientState(GL_VERTEX_ARRAY);
    bindTarget(mask_);
    // With original colours the brush is untinted white. The colour is reset afterwards so that
    // later textured draws are not tinted.
    const auto tint = mBrushColor_ == originalColours ? std::array<float, 4> { 1, 1, 1, 1 } : tintOf(mBrushColor_);
    glColor4f(tint[0], tint[1], tint[2], tint[3]);
    mBrush_->drawInRects(rects);
    glColor4f(1, 1, 1, 1);
}

// A whole stroke in one draw: blending keeps the stamps' order within it.
std::size_t SplashRenderer::drawPath(const CSPath& path, const SplashMapping& mapping)
{
    const auto& points = path.path();
    const platform::Size side = mapping.stampSize(path.lineWidth());
    std::vector<platform::Rect> rects;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const platform::Point from = points[i].point();
        // A segment whose starting point is exactly (0, 0) gets no stamps.
        if (from.x == 0 && from.y == 0)
            continue;
        stampRects(from, points[i + 1].point(), side, mapping, rects);
    }
    drawStamps(rects);
    // This counts only the stamps kept after culling, which lets drawStrokes tell whether anything
    // reached a tile.
    return rects.size();
}

void SplashRenderer::drawPaths(const std::vector<std::shared_ptr<CSPath>>& paths, const SplashMapping& mapping)
{
    if (!hasTargets() || !mBrush_)
        return;
    // Everything is cleared before the replay, so afterwards the mask holds only the given
    // strokes.
    clearFBOToDefaults();
    (void)drawStrokes(paths, mapping);
}

bool SplashRenderer::drawMask(const std::vector<std::shared_ptr<CSPath>>& paths, const SplashMapping& mapping)
{
    if (!hasTargets() || !mBrush_)
        return false;
    clearMask();
    return drawStrokes(paths, mapping);
}

bool SplashRenderer::drawStrokes(const std::vector<std::shared_ptr<CSPath>>& paths, const SplashMapping& mapping)
{
    std::size_t drawn = 0;
    for (const auto& path : paths) {
        // The blend is set for each path before its stamps are drawn, because drawStamps does not
        // change it.
        blendFor(path->pathType());
        drawn += drawPath(*path, mapping);
    }
    glDisable(GL_BLEND);
    return drawn > 0;
}

void SplashRenderer::drawIntoBuffer()
{
    if (!hasTargets() || !mOriginalTexture_ || !mGreyTexture_)
        return;
    glDisable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    const auto w = static_cast<GLfloat>(width_);
    const auto h = static_cast<GLfloat>(height_);
    // The quad covers width_ by height_, which is the content size of every full-size target.
    const std::array<GLfloat, 12> vertices { 0, 0, 0, w, 0, 0, 0, h, 0, w, h, 0 };
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    const auto maskCoordinates = coordinatesOf(*mask_.texture);
    const auto pictureCoordinates = coordinatesOf(*mOriginalTexture_);
    const auto greyCoordinates = coordinatesOf(*mGreyTexture_);
    const auto draw = [&](const Target& into) {
        bindTarget(into);
        glVertexPointer(3, GL_FLOAT, 0, vertices.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    };
    // Tinted: a single pass, with unit 0 passing the mask through and unit 1 multiplying the grey
    // by one minus the mask.
    if (mBrushColor_ != originalColours) {
        useUnit(GL_TEXTURE0, *mask_.texture, {}, maskCoordinates.data());
        useUnit(GL_TEXTURE1, *mGreyTexture_, { GL_MODULATE, GL_SRC_COLOR, GL_PREVIOUS, GL_ONE_MINUS_SRC_COLOR },
            greyCoordinates.data());
        draw(composed_);
    } else {
        useUnit(GL_TEXTURE0, *mOriginalTexture_, {}, pictureCoordinates.data());
        useUnit(GL_TEXTURE1, *mask_.texture, { GL_MODULATE }, maskCoordinates.data());
        draw(colourPart_);
        useUnit(GL_TEXTURE0, *mask_.texture, { GL_REPLACE, GL_ONE_MINUS_SRC_COLOR }, maskCoordinates.data());
        useUnit(GL_TEXTURE1, *mGreyTexture_, { GL_MODULATE }, greyCoordinates.data());
        draw(greyPart_);
        const auto partCoordinates = coordinatesOf(*colourPart_.texture);
        useUnit(GL_TEXTURE0, *colourPart_.texture, {}, partCoordinates.data());
        useUnit(GL_TEXTURE1, *greyPart_.texture, { GL_ADD }, partCoordinates.data());
        draw(composed_);
    }
    singleUnit();
}

void SplashRenderer::present(const platform::Rect& picture, const platform::AffineTransform& transform,
    platform::Size canvas, int viewportWidth, int viewportHeight)
{
    // The viewport is cleared to opaque black even when there are no targets; the clear colour
    // then goes back to zero for mask clears.
    glViewport(0, 0, viewportWidth, viewportHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    if (!hasTargets())
        return;
    orthographic(canvas.width, canvas.height);
    singleUnit();
    // Replace mode draws the texture whatever the current glColor is; modulate mode is restored at
    // the end.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const platform::Rect r = transform.apply(picture);
    const auto x0 = static_cast<GLfloat>(r.origin.x);
    const auto y0 = static_cast<GLfloat>(r.origin.y);
    const auto x1 = static_cast<GLfloat>(r.origin.x + r.size.width);
    const auto y1 = static_cast<GLfloat>(r.origin.y + r.size.height);
    const std::array<GLfloat, 12> vertices { x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0 };
    const Texture2D& texture = *composed_.texture;
    // t runs from maxT at the bottom edge to 0 at the top, because the targets hold the picture's
    // top row in row 0 while canvas y grows upwards.
    const std::array<GLfloat, 8> coordinates { 0, texture.maxT(), texture.maxS(), texture.maxT(), 0, 0, texture.maxS(),
        0 };
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, texture.name());
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void SplashRenderer::readMask(std::uint8_t* pixels) const
{
    const platform::Size content = mask_.texture->contentSize();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, mask_.framebuffer.name());
    // RGBA rows are always a multiple of four bytes, so alignment 4 adds no padding: the buffer
    // needs exactly width × height × 4 bytes of the mask's content size.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(content.width), static_cast<GLsizei>(content.height), GL_RGBA,
        GL_UNSIGNED_BYTE, pixels);
}
