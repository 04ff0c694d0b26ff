/*
 * Turns a view tree into an opaque image with cairo. render lays the view out, paints black, and
 * scales and shifts so the view's bounds fill the pixel grid. Renderer then walks the tree: each
 * view draws its background, contents and subviews inside its clip, then its border, grouped when
 * partly transparent, or both pictures of a running transition. Image pixels become cairo surfaces
 * through surfaceFromPixels, with a layer's contents surface cached on the layer, and the finished
 * surface is read back into an RGBX Image.
 */
#include "Platform/UI/Compositor.h"

#include "Platform/GL/GLLayer.h"
#include "Platform/UI/Animator.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/StatusBar.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

using SurfaceHandle = std::shared_ptr<cairo_surface_t>;

// Cairo keeps premultiplied B, G, R, A in memory on this machine; images keep R, G, B, A.
SurfaceHandle surfaceFromPixels(const PixelBuffer& pixels)
{
    // RGBX pixels carry no alpha, so they go to an RGB24 surface with a full alpha byte.
    const bool opaque = pixels.format() == PixelFormat::RGBX;
    cairo_surface_t* surface = cairo_image_surface_create(
        opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixels.width(), pixels.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        // A surface cairo could not make yields null, which every caller treats as nothing to
        // draw.
        return nullptr;
    }
    // cairo requires a flush before writing its memory directly and mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < pixels.height(); ++y) {
        const std::uint8_t* from = pixels.row(y);
        // Rows are addressed by the surface's own stride, which can be wider than four bytes times
        // the width.
        auto* to = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < pixels.width(); ++x, from += 4) {
            const std::uint32_t alpha = opaque ? 0xFFu : from[3];
            // Each pixel is packed as one native word holding A, R, G, B from high to low byte.
            to[x] = alpha << 24 | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
        }
    }
    cairo_surface_mark_dirty(surface);
    return SurfaceHandle(surface, cairo_surface_destroy);
}

std::optional<Image> imageFromSurface(cairo_surface_t* surface, double scale)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // If the buffer cannot be allocated, there is no image.
    auto pixels = PixelBuffer::allocate(width, height, PixelFormat::RGBX);
    if (!pixels)
        return std::nullopt;
    // A word a pixel: every frame the display presents goes through here.
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        auto* to = reinterpret_cast<std::uint32_t*>(pixels->row(y));
        // Example: the word 0x00112233 shifts to 0x11223300, swaps to 0x00332211 and becomes
        // 0xFF332211, stored as bytes 11, 22, 33, FF.
        for (int x = 0; x < width; ++x) {
            // 0xXXRRGGBB in the native word, bytes R, G, B, 0xFF in memory.
            to[x] = __builtin_bswap32(from[x] << 8) | 0xFF000000u;
        }
    }
    return Image(std::move(pixels), scale);
}

// Where a picture of `size` points goes in `bounds` for the content mode.
Rect placeContent(Size size, const Rect& bounds, ContentMode mode)
{
    const double width = size.width;
    const double height = size.height;
    auto centred = [&](double w, double h) {
        return Rect { bounds.minX() + (bounds.size.width - w) / 2, bounds.minY() + (bounds.size.height - h) / 2, w, h };
    };
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // A picture with no area cannot be scaled, so it fills the bounds.
        if (width <= 0 || height <= 0)
            return bounds;
        const double sx = bounds.size.width / width;
        const double sy = bounds.size.height / height;
        // Example: a 200 by 100 picture in 100 by 100 bounds gives sx 0.5 and sy 1. Fit takes 0.5,
        // giving 100 by 50 at y 25; fill takes 1, giving 200 by 100 at x -50.
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return centred(width * s, height * s);
    }
    case ContentMode::Center:
        // The remaining modes keep the picture's own size and only choose the centre or an edge.
        return centred(width, height);
    case ContentMode::Top:
        return { centred(width, height).minX(), bounds.minY(), width, height };
    case ContentMode::Bottom:
        return { centred(width, height).minX(), bounds.maxY() - height, width, height };
    case ContentMode::Left:
        return { bounds.minX(), centred(width, height).minY(), width, height };
    case ContentMode::Right:
        return { bounds.maxX() - width, centred(width, height).minY(), width, height };
    case ContentMode::TopLeft:
        return { bounds.minX(), bounds.minY(), width, height };
    case ContentMode::TopRight:
        return { bounds.maxX() - width, bounds.minY(), width, height };
    case ContentMode::BottomLeft:
        return { bounds.minX(), bounds.maxY() - height, width, height };
    case ContentMode::BottomRight:
        return { bounds.maxX() - width, bounds.maxY() - height, width, height };
    }
    return bounds;
}

cairo_matrix_t toCairo(const AffineTransform& t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return matrix;
}

void addRoundedRect(cairo_t* cr, const Rect& rect, double radius)
{
    // The radius is capped at half the shorter side, so a 40 by 20 rect with radius 15 takes 10
    // and becomes a capsule.
    radius = std::min({ radius, rect.size.width / 2, rect.size.height / 2 });
    if (radius <= 0) {
        cairo_rectangle(cr, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
        return;
    }
    const double pi = 3.14159265358979323846;
    // A fresh sub-path keeps the first arc from joining the current point; the arcs go clockwise
    // from the top right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.maxX() - radius, rect.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cr, rect.maxX() - radius, rect.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr, rect.minX() + radius, rect.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr, rect.minX() + radius, rect.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const Color& color)
{
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// Draws the stored bitmap upright into `rect`.
void drawPixels(cairo_t* cr, cairo_surface_t* surface, const Image& image, const Rect& rect)
{
    // Transposed orientations swap the stored width and height to give the upright size.
    const Size upright = isTransposed(image.orientation())
        ? Size { double(image.pixelHeight()), double(image.pixelWidth()) }
        : Size { double(image.pixelWidth()), double(image.pixelHeight()) };
    if (upright.width <= 0 || upright.height <= 0 || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr);
    cairo_translate(cr, rect.minX(), rect.minY());
    // The scale maps upright pixels onto the rect, and the orientation transform then turns the
    // stored bitmap upright inside that space.
    cairo_scale(cr, rect.size.width / upright.width, rect.size.height / upright.height);
    const cairo_matrix_t orientation = toCairo(image.orientationTransform());
    cairo_transform(cr, &orientation);
    cairo_set_source_surface(cr, surface, 0, 0);
    // PAD repeats the edge pixels beyond the surface, so filtering at the rect's edge does not
    // blend in transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    const bool sameSize = std::abs(rect.size.width - upright.width) < 0.01
        && std::abs(rect.size.height - upright.height) < 0.01;
    // A one-to-one copy skips smoothing; any scaling uses the better filter.
    cairo_pattern_set_filter(cairo_get_source(cr), sameSize ? CAIRO_FILTER_FAST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

SurfaceHandle contentsSurface(const Layer& layer)
{
    // The caller ensures contents exist. The surface is made once and reused while the layer keeps
    // it, and a failed conversion caches null, so it is tried again next time.
    if (auto cached = std::static_pointer_cast<cairo_surface_t>(layer.compositorCache()))
        return cached;
    auto surface = surfaceFromPixels(layer.contents()->pixels());
    layer.setCompositorCache(surface);
    return surface;
}

class Renderer {
public:
    explicit Renderer(cairo_t* cr)
        : cr_(cr)
    {
    }

    void draw(View& view)
    {
        // The transition lookup is skipped while nothing animates.
        if (Animator::shared().hasRunningAnimations()) {
            if (auto transition = Animator::shared().transition(view))
                return drawInTransition(view, *transition);
        }
        drawView(view);
    }

private:
    void drawView(View& view)
    {
        const double alpha = view.presentationAlpha();
        // A hidden or nearly transparent view is skipped together with all its subviews.
        if (view.isHidden() || alpha < 0.01)
            return;
        const Rect bounds = view.presentationBounds();
        const Layer& layer = view.layer();
        const bool clips = view.clipsToBounds() || layer.masksToBounds();
        // A view wholly outside what its clipping ancestors let through is neither prepared nor
        // drawn; its subviews may still stick out of it unless it clips them too.
        const bool visible = isInsideClip(bounds);
        if (!visible && clips)
            return;
        // A partly transparent view is drawn into a group and painted once with its alpha, so its
        // overlapping parts do not show through one another.
        const bool group = alpha < 0.99;
        if (group)
            cairo_push_group(cr_);

        if (visible)
            drawOwnPicture(view, bounds);
        // save and restore scope the clip to the contents and subviews, so the border drawn
        // afterwards is not clipped.
        cairo_save(cr_);
        if (clips) {
            addRoundedRect(cr_, bounds, layer.cornerRadius());
            cairo_clip(cr_);
        }
        if (visible)
            drawContents(view, bounds);
        // The loop walks a copy of the subview list, so a view that changes its subviews while
        // displaying does not disturb it.
        for (const auto& subview : std::vector(view.subviews())) {
            cairo_save(cr_);
            // Each subview's transform to its superview is composed onto the current matrix, for
            // its own subtree only.
            const cairo_matrix_t matrix = toCairo(subview->presentationTransformToSuperview());
            cairo_transform(cr_, &matrix);
            draw(*subview);
            cairo_restore(cr_);
        }
        cairo_restore(cr_);

        if (visible && layer.borderWidth() > 0) {
            // Inset by half the stroke width, the border lies wholly inside the bounds, with its
            // corner radius shrunk by the same amount.
            const double inset = layer.borderWidth() / 2;
            addRoundedRect(cr_, bounds.insetBy(inset, inset), std::max(0.0, layer.cornerRadius() - inset));
            setColor(cr_, layer.borderColor());
            cairo_set_line_width(cr_, layer.borderWidth());
            cairo_stroke(cr_);
        }
        if (group) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
        }
    }

    // The view's picture from before the transition and its look now, moving or fading as the
    // transition's type says, inside the view's bounds.
    void drawInTransition(View& view, const Animator::TransitionState& state)
    {
        const Rect bounds = view.presentationBounds();
        const double p = state.progress;
        using Subtype = Transition::Subtype;
        // Example: a Push from the right at progress 0.25 in bounds 320 wide shifts the old
        // picture to -80 and draws the view at 240. At progress 1 the view is in place.
        const Point side = state.transition.subtype == Subtype::FromRight ? Point { bounds.width(), 0 }
            : state.transition.subtype == Subtype::FromLeft               ? Point { -bounds.width(), 0 }
            : state.transition.subtype == Subtype::FromTop                ? Point { 0, -bounds.height() }
                                                                          : Point { 0, bounds.height() };
        cairo_save(cr_);
        cairo_rectangle(cr_, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
        cairo_clip(cr_);
        switch (state.transition.type) {
        case Transition::Type::Fade:
            drawBefore(state, bounds, { 0, 0 });
            cairo_push_group(cr_);
            drawView(view);
            cairo_pop_group_to_source(cr_);
            // Fade paints the old picture fully and the new look over it at an opacity equal to
            // progress.
            cairo_paint_with_alpha(cr_, p);
            break;
        case Transition::Type::MoveIn:
            drawBefore(state, bounds, { 0, 0 });
            drawMoved(view, { side.x * (1 - p), side.y * (1 - p) });
            break;
        case Transition::Type::Push:
            drawBefore(state, bounds, { -side.x * p, -side.y * p });
            drawMoved(view, { side.x * (1 - p), side.y * (1 - p) });
            break;
        case Transition::Type::Reveal:
            // Reveal draws the new look first, underneath the old picture as it slides away.
            drawView(view);
            drawBefore(state, bounds, { -side.x * p, -side.y * p });
            break;
        }
        cairo_restore(cr_);
    }

    void drawBefore(const Animator::TransitionState& state, const Rect& bounds, Point offset)
    {
        if (!state.before)
            return;
        // The old picture is converted again on every frame, not cached.
        if (auto surface = surfaceFromPixels(state.before->pixels()))
            drawPixels(cr_, surface.get(), *state.before, bounds.offsetBy(offset.x, offset.y));
    }

    void drawMoved(View& view, Point offset)
    {
        cairo_save(cr_);
        cairo_translate(cr_, offset.x, offset.y);
        drawView(view);
        cairo_restore(cr_);
    }

    bool isInsideClip(const Rect& bounds) const
    {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
        cairo_clip_extents(cr_, &left, &top, &right, &bottom);
        // Clip extents are in the current user space, the same space as bounds. Because the
        // comparisons are strict, bounds that only touch the clip's edge count as outside.
        return bounds.maxX() > left && bounds.minX() < right && bounds.maxY() > top && bounds.minY() < bottom;
    }

    void drawOwnPicture(View& view, const Rect& bounds)
    {
        // Only views inside the clip reach displayIfNeeded, so views that are clipped away prepare
        // nothing.
        view.displayIfNeeded();
        if (auto background = view.presentationBackgroundColor(); background && background->alpha > 0) {
            addRoundedRect(cr_, bounds, view.layer().cornerRadius());
            setColor(cr_, *background);
            cairo_fill(cr_);
        }
    }

    void drawContents(View& view, const Rect& bounds)
    {
        const Layer& layer = view.layer();
        if (const auto& contents = layer.contents()) {
            if (auto surface = contentsSurface(layer))
                drawPixels(cr_, surface.get(), *contents, placeContent(contents->size(), bounds, view.contentMode()));
        }
        if (const auto& gl = layer.glLayer()) {
            if (auto frame = gl->presentedFrame()) {
                // A GL frame is converted on every draw and stretched over the whole bounds,
                // whatever the content mode.
                if (auto surface = surfaceFromPixels(frame->pixels()))
                    drawPixels(cr_, surface.get(), *frame, bounds);
            }
        }
    }

    cairo_t* cr_;
};

}

std::optional<Image> Compositor::renderKeyWindow()
{
    auto window = Application::shared().keyWindow();
    if (!window)
        return std::nullopt;
    // The status bar is drawn over the key window as an overlay.
    return render(*window, Screen::mainScreen().scale(), Application::shared().statusBar().get());
}

std::optional<Image> Compositor::renderView(View& view, double scale)
{
    return render(view, scale, nullptr);
}

std::optional<Image> Compositor::render(View& view, double scale, View* overlay)
{
    view.layoutIfNeeded();
    const Rect bounds = view.bounds();
    // Pixel sizes round up, so 320.5 points at scale 2 give 641 pixels.
    const int width = static_cast<int>(std::ceil(bounds.size.width * scale));
    const int height = static_cast<int>(std::ceil(bounds.size.height * scale));
    if (!PixelBuffer::isValidSize(width, height))
        return std::nullopt;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // The black background shows wherever no view paints.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // Scaling before translating makes the shift count in points, so the bounds origin lands at
    // pixel 0.
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -bounds.minX(), -bounds.minY());
    Renderer renderer(cr);
    renderer.draw(view);
    if (overlay) {
        overlay->layoutIfNeeded();
        // The overlay is drawn in the rendered view's space, moved by its own transform to its
        // superview.
        const cairo_matrix_t matrix = toCairo(overlay->presentationTransformToSuperview());
        cairo_transform(cr, &matrix);
        renderer.draw(*overlay);
    }
    cairo_destroy(cr);
    auto image = imageFromSurface(surface, scale);
    cairo_surface_destroy(surface);
    return image;
}

}
