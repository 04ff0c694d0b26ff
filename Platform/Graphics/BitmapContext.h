#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace platform {

// The byte layouts a bitmap context can draw into, in memory order.
enum class BitmapLayout {
    RGBAPremultipliedLast, // R, G, B, A with premultiplied colour
    RGBXSkipLast, // R, G, B and an unused byte: opaque
    Alpha8, // one coverage byte a pixel; rows must be a multiple of 4 bytes
};

// The handset's numbering: 0 default, 1 none, 2 low, 3 high.
enum class InterpolationQuality { Default = 0, None = 1, Low = 2, High = 3 };

enum class BlendMode { Normal, Copy, Clear, Multiply };

// A drawing surface over rows of pixels, with the handset's conventions. A bitmap context's
// user space has its origin at the bottom-left and y growing upward over rows stored top
// first; an image context (createImageContext) has its origin at the top-left, y growing
// downward, in points. The graphics state (transform, clip, colours, line width, alpha, blend
// mode, interpolation) is saved and restored as a stack.
class BitmapContext {
public:
    // Over zeroed memory of its own.
    static std::unique_ptr<BitmapContext> create(
        int width, int height, BitmapLayout layout = BitmapLayout::RGBAPremultipliedLast);
    // Over the caller's memory, which must outlive the context; empty when the layout cannot be
    // drawn with these rows.
    static std::unique_ptr<BitmapContext> wrap(
        std::uint8_t* data, int width, int height, std::size_t bytesPerRow, BitmapLayout layout);
    // The size in points times the scale, rounded up to whole pixels; transparent unless opaque.
    static std::unique_ptr<BitmapContext> createImageContext(Size size, bool opaque, double scale);
    // Tests: while set, no context can be made, as when memory runs out.
    static void setCreationFailsForTesting(bool fails);

    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;
    ~BitmapContext();

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    BitmapLayout layout() const { return layout_; }
    // Pixels as drawn so far.
    std::uint8_t* data() { return data_; }
    // Hands the context's own memory to the caller (empty for a wrapped buffer); the context
    // must not be drawn into afterwards.
    std::vector<std::uint8_t> takeData();

    void saveGState();
    void restoreGState();

    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform& transform);
    // The user-space transform added since the context was made.
    AffineTransform ctm() const { return state_.ctm; }

    void setInterpolationQuality(InterpolationQuality quality) { state_.interpolation = quality; }
    InterpolationQuality interpolationQuality() const { return state_.interpolation; }
    void setFillColor(Color color) { state_.fill = color; }
    void setStrokeColor(Color color) { state_.stroke = color; }
    void setLineWidth(double width);
    void setAlpha(double alpha) { state_.alpha = alpha; }
    void setBlendMode(BlendMode mode);
    void setShouldAntialias(bool antialias);

    void clipToRect(const Rect& rect);
    void clipToPath(const Path& path);

    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Makes the pixels transparent (black for an opaque layout).
    void clearRect(const Rect& rect);
    void fillEllipseInRect(const Rect& rect);
    void strokeEllipseInRect(const Rect& rect);
    void fillPath(const Path& path);
    // Fills by the even-odd rule: a point inside an even number of the subpaths stays clear.
    void eoFillPath(const Path& path);
    void strokePath(const Path& path);

    // The stored bitmap stretched over the rectangle, its top row at the rectangle's maxY: the
    // bottom-left convention, orientation ignored.
    void drawImage(const Rect& rect, const Image& image);
    // The picture upright (orientation applied) with its top at the rectangle's minY: how an
    // image context draws an image.
    void drawImageInRect(const Image& image, const Rect& rect, BlendMode mode = BlendMode::Normal, double alpha = 1.0);

    // Glyphs upright in a y-up space, the baseline starting at the point, in the fill colour.
    void showTextAtPoint(std::string_view text, Point point, const Font& font);
    // One line in a y-down space, its top at the rectangle's minY, aligned and truncated as
    // asked, in the fill colour; answers the size it took.
    Size drawTextInRect(std::string_view text, const Rect& rect, const Font& font,
        TextAlignment alignment = TextAlignment::Left, LineBreakMode mode = LineBreakMode::TailTruncation);
    Size drawTextAtPoint(std::string_view text, Point point, const Font& font);

    // A copy of the pixels (an image context's scale carried over), a mask for Alpha8; empty
    // when memory runs out.
    std::optional<Image> makeImage() const;

private:
    std::optional<Image> makeMask() const;
    struct State {
        AffineTransform ctm;
        Color fill { 0, 0, 0, 1 };
        Color stroke { 0, 0, 0, 1 };
        double alpha = 1.0;
        InterpolationQuality interpolation = InterpolationQuality::Default;
    };

    BitmapContext(std::uint8_t* data, std::vector<std::uint8_t> owned, int width, int height, std::size_t bytesPerRow,
        BitmapLayout layout, AffineTransform base, double scale);
    static std::unique_ptr<BitmapContext> make(std::uint8_t* data, std::vector<std::uint8_t> owned, int width,
        int height, std::size_t bytesPerRow, BitmapLayout layout, AffineTransform base, double scale);

    void applyTransform(const AffineTransform& userToDevice);
    void applyUserTransform();
    void setSource(Color color);
    void addPath(const Path& path);
    void fillCurrentPath(Color color);
    void strokeCurrentPath();
    void drawPixels(const Image& image, const AffineTransform& pixelsToUser, double alpha);
    void showText(std::string_view text, Point point, const Font& font, bool yUp);

    std::uint8_t* data_ = nullptr;
    std::vector<std::uint8_t> owned_;
    int width_ = 0;
    int height_ = 0;
    std::size_t bytesPerRow_ = 0;
    BitmapLayout layout_ = BitmapLayout::RGBAPremultipliedLast;
    // From the context's user space at creation to device pixels (y down).
    AffineTransform base_;
    double scale_ = 1.0;
    _cairo_surface* surface_ = nullptr;
    _cairo* cairo_ = nullptr;
    State state_;
    std::vector<State> saved_;
};

}
