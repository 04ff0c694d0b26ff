#pragma once

#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class TextAlignment { Left, Center, Right };

// How a line that is too long for its width ends. Text is laid out on one line, so the
// wrapping modes cut it off like Clip.
enum class LineBreakMode { WordWrap, CharacterWrap, Clip, HeadTruncation, TailTruncation, MiddleTruncation };

// A typeface at a size in points. Every name maps to one of the DejaVu faces that ship with
// the system (bold names to the bold face, fixed-width and LCD names to the mono face, serif
// names to the serif face, everything else to DejaVu Sans), so text looks the same everywhere.
class Font {
public:
    static Font named(std::string_view name, double pointSize);
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);

    const std::string& name() const { return name_; }
    double pointSize() const { return pointSize_; }
    Font withSize(double pointSize) const;

    double ascender() const;
    // Below the baseline, so negative.
    double descender() const;
    double lineHeight() const;
    double widthOfText(std::string_view text) const;
    // Width of the text, height of one line.
    Size sizeOfText(std::string_view text) const;
    // The size, stepping down a point at a time to no less than `minimumSize`, at which the text
    // fits `width` on one line.
    double fittingPointSize(std::string_view text, double width, double minimumSize) const;
    // The text cut to `width` with an ellipsis where the mode says; unchanged when it fits.
    std::string truncated(std::string_view text, double width, LineBreakMode mode) const;

    // The face behind the font, for the drawing code.
    struct Face;
    const Face& face() const { return *face_; }

private:
    Font(std::string name, double pointSize, std::shared_ptr<const Face> face);

    std::string name_;
    double pointSize_ = 0.0;
    std::shared_ptr<const Face> face_;
};

}
