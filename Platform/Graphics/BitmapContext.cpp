/*
 * Draws into a pixel buffer through Cairo and reads the result back as an Image. Each context
 * keeps two transforms. base_ maps the handset's user space to device pixels: a y-flip for
 * bitmaps, giving a bottom-left origin, or a plain scale for image contexts, giving a top-left
 * one. state_.ctm is the user's CTM. Cairo's matrix is kept at ctm then base_. The saved_ stack
 * mirrors cairo_save, so the CTM, colours and alpha come back together with Cairo's own state on
 * restore.
 */
#include "Platform/Graphics/BitmapContext.h"

#include "Platform/Graphics/FontFace.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include <cairo.h>

// Cairo's 32-bit pixels are native-endian words, B, G, R, A in memory on this machine. The
// context hands Cairo R, G, B, A memory as if it were that format and swaps red and blue in
// every colour it sets: compositing treats the channels alike, so the bytes come out in the
// handset's order with no conversion pass, and images draw straight from their own pixels.
static_assert(std::endian::native == std::endian::little, "the channel swap assumes little-endian words");

namespace platform {

namespace {

cairo_format_t cairoFormat(BitmapLayout layout)
{
    switch (layout) {
    case BitmapLayout::RGBAPremultipliedLast:
        return CAIRO_FORMAT_ARGB32;
    case BitmapLayout::RGBXSkipLast:
        return CAIRO_FORMAT_RGB24;
    case BitmapLayout::Alpha8:
        return CAIRO_FORMAT_A8;
    }
    return CAIRO_FORMAT_ARGB32;
}

cairo_matrix_t cairoMatrix(const AffineTransform& t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return matrix;
}

cairo_filter_t cairoFilter(InterpolationQuality quality)
{
    switch (quality) {
    case InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
        return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::Default:
    case InterpolationQuality::High:
        return CAIRO_FILTER_GOOD;
    }
    return CAIRO_FILTER_GOOD;
}

cairo_operator_t cairoOperator(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    }
    return CAIRO_OPERATOR_OVER;
}

std::atomic<bool> creationFails { false };

// The image's own pixels as a Cairo source, read in place.
cairo_surface_t* sourceSurface(const PixelBuffer& pixels)
{
    // Cairo reads the buffer in place without copying; its API takes a writable pointer, hence the
    // const_cast.
    return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(pixels.data()),
        pixels.hasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, pixels.width(), pixels.height(),
        static_cast<int>(pixels.bytesPerRow()));
}

// Opaque images keep 255 in their unused byte, so that readers of the pixels never see noise.
void copyRows(const std::uint8_t* from, std::size_t fromStride, PixelBuffer& to, bool fillUnused)
{
    // Copies width × 4 bytes of each row, so any padding past the pixels is skipped: a 3-pixel row
    // from a 16-byte stride copies 12 bytes.
    for (int y = 0; y < to.height(); ++y) {
        const std::uint8_t* source = from + static_cast<std::size_t>(y) * fromStride;
        std::uint8_t* target = to.row(y);
        std::memcpy(target, source, static_cast<std::size_t>(to.width()) * 4);
        if (fillUnused) {
            for (int x = 0; x < to.width(); ++x)
                target[x * 4 + 3] = 255;
        }
    }
}

}

std::unique_ptr<BitmapContext> BitmapContext::make(std::uint8_t* data, std::vector<std::uint8_t> owned, int width,
    int height, std::size_t bytesPerRow, BitmapLayout layout, AffineTransform base, double scale)
{
    if (creationFails.load(std::memory_order_acquire) || !PixelBuffer::isValidSize(width, height))
        return nullptr;
    auto minimum = static_cast<std::size_t>(cairo_format_stride_for_width(cairoFormat(layout), width));
    // Rows must be at least Cairo's own stride for the width and a multiple of 4; for A8, a width
    // of 5 needs 8 bytes.
    if (!data || bytesPerRow < minimum || bytesPerRow % 4 != 0)
        return nullptr;
    auto context = std::unique_ptr<BitmapContext>(
        new BitmapContext(data, std::move(owned), width, height, bytesPerRow, layout, base, scale));
    // Cairo reports failure through the context's status rather than a null pointer, so the check
    // comes after construction, and returning null destroys the half-made context.
    if (cairo_status(context->cairo_) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return context;
}

void BitmapContext::setCreationFailsForTesting(bool fails)
{
    creationFails.store(fails, std::memory_order_release);
}

std::unique_ptr<BitmapContext> BitmapContext::create(int width, int height, BitmapLayout layout)
{
    if (!PixelBuffer::isValidSize(width, height))
        return nullptr;
    auto bytesPerRow = static_cast<std::size_t>(cairo_format_stride_for_width(cairoFormat(layout), width));
    // The buffer starts zero-filled, so a new context is transparent, or black for RGBX.
    std::vector<std::uint8_t> owned(bytesPerRow * static_cast<std::size_t>(height));
    std::uint8_t* data = owned.data();
    // Flips y so that user y = 0 is the bottom edge: in a 100-row bitmap, y = 0 lands on device y
    // = 100.
    auto flip = AffineTransform(1, 0, 0, -1, 0, height);
    return make(data, std::move(owned), width, height, bytesPerRow, layout, flip, 1.0);
}

std::unique_ptr<BitmapContext> BitmapContext::wrap(
    std::uint8_t* data, int width, int height, std::size_t bytesPerRow, BitmapLayout layout)
{
    // The caller keeps ownership of data; owned stays empty, so takeData hands back nothing for a
    // wrapped buffer.
    return make(data, {}, width, height, bytesPerRow, layout, AffineTransform(1, 0, 0, -1, 0, height), 1.0);
}

std::unique_ptr<BitmapContext> BitmapContext::createImageContext(Size size, bool opaque, double scale)
{
    if (scale <= 0.0)
        scale = 1.0;
    // Pixel sizes round up so that partial points still get a pixel: 10.2 points at scale 2 gives
    // 21 pixels.
    int width = static_cast<int>(std::ceil(size.width * scale));
    int height = static_cast<int>(std::ceil(size.height * scale));
    BitmapLayout layout = opaque ? BitmapLayout::RGBXSkipLast : BitmapLayout::RGBAPremultipliedLast;
    auto context = create(width, height, layout);
    if (!context)
        return nullptr;
    // Replaces the flip set by create with a plain scale, so y points down in image contexts, and
    // then pushes the matrix to Cairo again.
    context->base_ = AffineTransform::scaling(scale, scale);
    context->scale_ = scale;
    context->applyUserTransform();
    return context;
}

BitmapContext::BitmapContext(std::uint8_t* data, std::vector<std::uint8_t> owned, int width, int height,
    std::size_t bytesPerRow, BitmapLayout layout, AffineTransform base, double scale)
    : data_(data)
    , owned_(std::move(owned))
    , width_(width)
    , height_(height)
    , bytesPerRow_(bytesPerRow)
    , layout_(layout)
    , base_(base)
    , scale_(scale)
{
    surface_ = cairo_image_surface_create_for_data(
        data_, cairoFormat(layout_), width_, height_, static_cast<int>(bytesPerRow_));
    cairo_ = cairo_create(surface_);
    cairo_set_font_options(cairo_, Font::Face::options());
    // Sets Cairo's matrix before any drawing, so a fresh context already carries its flip or
    // scale.
    applyUserTransform();
}

BitmapContext::~BitmapContext()
{
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

std::vector<std::uint8_t> BitmapContext::takeData()
{
    // Flushing first makes Cairo finish its pending writes to the buffer before the buffer leaves
    // the context.
    cairo_surface_flush(surface_);
    return std::move(owned_);
}

void BitmapContext::saveGState()
{
    cairo_save(cairo_);
    // One entry is pushed onto each stack, so the platform state and Cairo's state stay at the
    // same depth.
    saved_.push_back(state_);
}

void BitmapContext::restoreGState()
{
    if (saved_.empty())
        return;
    cairo_restore(cairo_);
    state_ = saved_.back();
    saved_.pop_back();
    // Cairo's matrix is set again from the restored ctm, which keeps it at ctm then base_.
    applyUserTransform();
}

void BitmapContext::translateCTM(double tx, double ty)
{
    concatCTM(AffineTransform::translation(tx, ty));
}

void BitmapContext::scaleCTM(double sx, double sy)
{
    concatCTM(AffineTransform::scaling(sx, sy));
}

void BitmapContext::rotateCTM(double radians)
{
    concatCTM(AffineTransform::rotation(radians));
}

void BitmapContext::concatCTM(const AffineTransform& transform)
{
    // The new step goes first: after translateCTM(10, 0) and then scaleCTM(2, 2), user point (1,
    // 0) becomes (2, 0) and then (12, 0).
    state_.ctm = transform.concat(state_.ctm);
    applyUserTransform();
}

void BitmapContext::applyTransform(const AffineTransform& userToDevice)
{
    cairo_matrix_t matrix = cairoMatrix(userToDevice);
    cairo_matrix_t probe = matrix;
    // Cairo refuses a transform that collapses the plane for good; a vanishingly small one
    // draws nothing, as the handset does.
    if (cairo_matrix_invert(&probe) != CAIRO_STATUS_SUCCESS)
        matrix = cairoMatrix(AffineTransform::scaling(1e-9, 1e-9));
    cairo_set_matrix(cairo_, &matrix);
}

void BitmapContext::applyUserTransform()
{
    // ctm maps user space to the handset's space, and base_ then maps that to device pixels.
    applyTransform(state_.ctm.concat(base_));
}

void BitmapContext::setLineWidth(double width)
{
    cairo_set_line_width(cairo_, width);
}

void BitmapContext::setBlendMode(BlendMode mode)
{
    cairo_set_operator(cairo_, cairoOperator(mode));
}

void BitmapContext::setShouldAntialias(bool antialias)
{
    cairo_set_antialias(cairo_, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void BitmapContext::setSource(Color color)
{
    // The state's alpha multiplies the colour's own: 0.5 × 0.5 paints at 0.25.
    double alpha = color.alpha * state_.alpha;
    cairo_set_source_rgba(cairo_, color.blue, color.green, color.red, alpha);
}

void BitmapContext::addPath(const Path& path)
{
    // Any earlier path is dropped. Curve elements read three points, Move and Line read one, and
    // Close reads none.
    cairo_new_path(cairo_);
    for (const auto& element : path.elements()) {
        const Point* p = element.points;
        switch (element.kind) {
        case Path::Kind::Move:
            cairo_move_to(cairo_, p[0].x, p[0].y);
            break;
        case Path::Kind::Line:
            cairo_line_to(cairo_, p[0].x, p[0].y);
            break;
        case Path::Kind::Curve:
            cairo_curve_to(cairo_, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case Path::Kind::Close:
            cairo_close_path(cairo_);
            break;
        }
    }
}

void BitmapContext::fillCurrentPath(Color color)
{
    setSource(color);
    cairo_fill(cairo_);
}

void BitmapContext::strokeCurrentPath()
{
    setSource(state_.stroke);
    cairo_stroke(cairo_);
}

void BitmapContext::clipToRect(const Rect& rect)
{
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cairo_);
}

void BitmapContext::clipToPath(const Path& path)
{
    addPath(path);
    cairo_clip(cairo_);
}

void BitmapContext::fillRect(const Rect& rect)
{
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    fillCurrentPath(state_.fill);
}

void BitmapContext::strokeRect(const Rect& rect)
{
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    strokeCurrentPath();
}

void BitmapContext::clearRect(const Rect& rect)
{
    // The operator change sits inside save/restore so that the blend mode set by setBlendMode
    // survives; under CLEAR the source colour does not matter.
    cairo_save(cairo_);
    cairo_set_operator(cairo_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cairo_);
    cairo_rectangle(cairo_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cairo_);
    cairo_restore(cairo_);
}

void BitmapContext::fillEllipseInRect(const Rect& rect)
{
    Path ellipse;
    ellipse.addEllipseInRect(rect);
    fillPath(ellipse);
}

void BitmapContext::strokeEllipseInRect(const Rect& rect)
{
    Path ellipse;
    ellipse.addEllipseInRect(rect);
    strokePath(ellipse);
}

void BitmapContext::fillPath(const Path& path)
{
    addPath(path);
    fillCurrentPath(state_.fill);
}

void BitmapContext::eoFillPath(const Path& path)
{
    addPath(path);
    // The rule goes back to winding afterwards, so only this fill is even-odd.
    cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_EVEN_ODD);
    fillCurrentPath(state_.fill);
    cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
}

void BitmapContext::strokePath(const Path& path)
{
    addPath(path);
    strokeCurrentPath();
}

void BitmapContext::drawPixels(const Image& image, const AffineTransform& pixelsToUser, double alpha)
{
    const PixelBuffer& pixels = image.pixels();
    cairo_surface_t* source = sourceSurface(pixels);
    cairo_save(cairo_);
    // Image pixels map through the placement, then the user CTM, then base_, all folded into one
    // Cairo matrix, so the source is placed at offset 0, 0 in pixel space.
    applyTransform(pixelsToUser.concat(state_.ctm).concat(base_));
    cairo_set_source_surface(cairo_, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cairo_);
    cairo_pattern_set_filter(pattern, cairoFilter(state_.interpolation));
    // Edge pixels repeat outward, so scaled edges do not fade into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_new_path(cairo_);
    // Clipping to the image's own pixel rectangle keeps the padded edges from painting outside it.
    cairo_rectangle(cairo_, 0, 0, pixels.width(), pixels.height());
    cairo_clip(cairo_);
    cairo_paint_with_alpha(cairo_, alpha * state_.alpha);
    cairo_restore(cairo_);
    // cairo_restore has already dropped the pattern that referenced the surface, so this releases
    // the last reference taken here.
    cairo_surface_destroy(source);
}

void BitmapContext::drawImage(const Rect& rect, const Image& image)
{
    // Pixel rows go bottom-up in user space. A 10-pixel image in rect (0, 0, 20, 20) is scaled by
    // 2 and −2 and shifted by 20, so pixel (0, 0) lands at (0, 20).
    auto placement = AffineTransform::scaling(
        rect.size.width / image.pixelWidth(), -rect.size.height / image.pixelHeight())
                         .concat(AffineTransform::translation(rect.origin.x, rect.origin.y + rect.size.height));
    drawPixels(image, placement, 1.0);
}

void BitmapContext::drawImageInRect(const Image& image, const Rect& rect, BlendMode mode, double alpha)
{
    Size size = image.size();
    // The steps run as orientation, then pixels to points by the image scale, then a stretch to
    // the rect, then a move to its origin. For an upright 2× image of 50 × 50 points drawn into
    // (10, 10, 100, 100), pixel (100, 100) lands at (110, 110).
    auto placement = image.orientationTransform()
                         .concat(AffineTransform::scaling(1.0 / image.scale(), 1.0 / image.scale()))
                         .concat(AffineTransform::scaling(rect.size.width / size.width, rect.size.height / size.height))
                         .concat(AffineTransform::translation(rect.origin.x, rect.origin.y));
    cairo_save(cairo_);
    // The blend mode applies to this draw only; cairo_restore brings back the context's own.
    cairo_set_operator(cairo_, cairoOperator(mode));
    drawPixels(image, placement, alpha);
    cairo_restore(cairo_);
}

void BitmapContext::showText(std::string_view text, Point point, const Font& font, bool yUp)
{
    // cairo_show_text needs a NUL-terminated string, which a string_view does not promise.
    std::string terminated(text);
    cairo_set_font_face(cairo_, font.face().cairoFace);
    cairo_matrix_t fontMatrix;
    // yUp mirrors the glyphs vertically so they read upright when user y grows upward; the rect
    // and point helpers pass false.
    cairo_matrix_init_scale(&fontMatrix, font.pointSize(), yUp ? -font.pointSize() : font.pointSize());
    cairo_set_font_matrix(cairo_, &fontMatrix);
    cairo_new_path(cairo_);
    cairo_move_to(cairo_, point.x, point.y);
    setSource(state_.fill);
    cairo_show_text(cairo_, terminated.c_str());
}

void BitmapContext::showTextAtPoint(std::string_view text, Point point, const Font& font)
{
    showText(text, point, font, true);
}

Size BitmapContext::drawTextInRect(
    std::string_view text, const Rect& rect, const Font& font, TextAlignment alignment, LineBreakMode mode)
{
    // Only one line is drawn, cut to the rect's width by the font's line-break mode.
    std::string line = font.truncated(text, rect.width(), mode);
    double width = font.widthOfText(line);
    double x = rect.minX();
    if (alignment == TextAlignment::Center)
        x += (rect.width() - width) / 2.0;
    else if (alignment == TextAlignment::Right)
        x += rect.width() - width;
    // The clip ends with this call; text taller than the rect is cut off.
    saveGState();
    clipToRect(rect);
    // The point names the top of the line, so the baseline sits one ascender lower.
    showText(line, { x, rect.minY() + font.ascender() }, font, false);
    restoreGState();
    // The reported size is capped at the rect's size, even when the text or the line is larger.
    return { std::min(std::ceil(width), rect.width()), std::min(std::ceil(font.lineHeight()), rect.height()) };
}

Size BitmapContext::drawTextAtPoint(std::string_view text, Point point, const Font& font)
{
    showText(text, { point.x, point.y + font.ascender() }, font, false);
    return font.sizeOfText(text);
}

std::optional<Image> BitmapContext::makeImage() const
{
    cairo_surface_flush(surface_);
    if (layout_ == BitmapLayout::Alpha8)
        return makeMask();
    bool opaque = layout_ == BitmapLayout::RGBXSkipLast;
    auto pixels = PixelBuffer::allocate(width_, height_, opaque ? PixelFormat::RGBX : PixelFormat::RGBAPremultiplied);
    if (!pixels)
        return std::nullopt;
    // The image gets a copy, so drawing after this call leaves it unchanged.
    copyRows(data_, bytesPerRow_, *pixels, opaque);
    return Image(std::move(pixels), scale_);
}

std::optional<Image> BitmapContext::makeMask() const
{
    auto pixels = PixelBuffer::allocate(width_, height_, PixelFormat::Mask);
    if (!pixels)
        return std::nullopt;
    // Each A8 coverage byte becomes the alpha of a black pixel: coverage 128 gives 0, 0, 0, 128.
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* coverage = data_ + static_cast<std::size_t>(y) * bytesPerRow_;
        std::uint8_t* target = pixels->row(y);
        for (int x = 0; x < width_; ++x) {
            std::uint8_t* p = target + static_cast<std::size_t>(x) * 4;
            p[0] = p[1] = p[2] = 0;
            p[3] = coverage[x];
        }
    }
    return Image(std::move(pixels), scale_);
}

}
