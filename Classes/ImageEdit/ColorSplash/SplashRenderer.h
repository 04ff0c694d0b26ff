#pragma once

#include "Classes/ImageEdit/ColorSplash/Texture2D.h"
#include "Platform/GL/GLObject.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Image;
}

class CSPath;

// Where strokes land in the picture being rendered. Strokes keep canvas points (the GL view's
// points, y growing upwards); targets count pixel rows from the picture's top. `shown` is the
// rectangle (y from the canvas's top) the picture fills on the canvas, `scale` the target pixels
// per canvas point, `origin` the target's place in the picture (a tile's corner).
struct SplashMapping {
    double canvasHeight = 0;
    platform::Rect shown;
    double scaleX = 1;
    double scaleY = 1;
    platform::Point origin;
    // Set for a tile: stamps centred farther than one stamp outside it are skipped.
    std::optional<double> tileSide;

    platform::Point map(platform::Point canvas) const;
    // A stroke of this width stamps squares of this side in target pixels.
    platform::Size stampSize(float lineWidth) const;
};

// The colour-splash pipeline on the current GL context: a half-resolution mask that brush stamps
// accumulate in, and the picture composed from the colour picture, its grey copy and the mask.
// Brush colour -1 shows the photo's colours where painted; 0 to 4 show the grey tinted there.
// Every target holds the picture's top row in its row 0. Main thread, its context current.
class SplashRenderer {
public:
    static constexpr int originalColours = -1;
    // A stroke of this width stamps kStampSide canvas points square.
    static constexpr float kDefaultLineWidth = 64.0f;
    static constexpr double kStampSide = 100.0;
    static constexpr double kStampSpacing = 6.0;

    // The pictures (opaque becomes RGB 5-6-5); false when a texture cannot be made.
    [[nodiscard]] bool setPictures(const platform::Image& colour, const platform::Image& grey);
    [[nodiscard]] bool setBrush(const platform::Image& brush);

    // The four targets for a picture of this size in texels of the format code; false, with
    // nothing made, when one is not complete.
    [[nodiscard]] bool createTargets(int width, int height, std::int32_t pixelFormat);
    void releaseTargets();
    bool hasTargets() const { return static_cast<bool>(composed_.framebuffer); }

    // Empties the mask and whitens the two halves.
    void clearFBOToDefaults();
    // One segment of a live stroke, blended by its type (CSPath's brush codes).
    void renderLineFromPointToPoint(
        platform::Point from, platform::Point to, const SplashMapping& mapping, float lineWidth, int type);
    // Every stroke again, from an empty mask and white halves.
    void drawPaths(const std::vector<std::shared_ptr<CSPath>>& paths, const SplashMapping& mapping);
    // The same on the mask alone, for a caller that composes it itself; false when no stamp
    // reached the mask.
    [[nodiscard]] bool drawMask(const std::vector<std::shared_ptr<CSPath>>& paths, const SplashMapping& mapping);
    // The composed picture from the pictures and the mask.
    void drawIntoBuffer();
    // The composed picture on the bound framebuffer over a black ground: the picture's rectangle
    // in canvas points (y up) through the view transform, in a viewport of the given pixels.
    void present(const platform::Rect& picture, const platform::AffineTransform& transform, platform::Size canvas,
        int viewportWidth, int viewportHeight);
    // The mask's RGBA rows, top first: (width + 1) / 2 x (height + 1) / 2 of the targets' size.
    void readMask(std::uint8_t* pixels) const;

    void setBrushColor(int code) { mBrushColor_ = code; }
    int brushColor() const { return mBrushColor_; }
    // The mask tint of a code, as (red, green, blue, alpha).
    static std::array<float, 4> tintOf(int code);
    // The grey copy of RGBA pixels, opaque, with the luma weights of a grey colour space.
    static void greyOf(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* grey);

private:
    struct Target {
        platform::GLFramebuffer framebuffer;
        std::shared_ptr<Texture2D> texture;
    };

    [[nodiscard]] static bool createTarget(Target& target, int width, int height, std::int32_t pixelFormat);
    void bindTarget(const Target& target) const;
    // The stamps of one segment, in mask pixels, appended to `rects`.
    static void stampRects(platform::Point from, platform::Point to, platform::Size side, const SplashMapping& mapping,
        std::vector<platform::Rect>& rects);
    // The stamps in one draw on the mask, in the brush's colour.
    void drawStamps(const std::vector<platform::Rect>& rects);
    void clearMask();
    // True when a stamp was drawn.
    bool drawStrokes(const std::vector<std::shared_ptr<CSPath>>& paths, const SplashMapping& mapping);
    // The number of stamps drawn.
    std::size_t drawPath(const CSPath& path, const SplashMapping& mapping);
    static void blendFor(int type);

    std::shared_ptr<Texture2D> mOriginalTexture_;
    std::shared_ptr<Texture2D> mGreyTexture_;
    std::shared_ptr<Texture2D> mBrush_;
    Target mask_;
    Target colourPart_;
    Target greyPart_;
    Target composed_;
    int width_ = 0;
    int height_ = 0;
    int mBrushColor_ = originalColours;
};
