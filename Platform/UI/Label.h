#pragma once

#include "Platform/Graphics/Font.h"
#include "Platform/UI/View.h"

#include <string>
#include <vector>

namespace platform {

// Text in a box: one line by default (truncated as its line-break mode says, shrunk first when it
// adjusts to fit, down to its minimum font size), or several lines wrapped at words. The text is
// centred vertically.
class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {});
    explicit Label(const Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    // 0 means as many as the text needs.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);

    // The font the single line is drawn with once shrunk to fit, and the lines as drawn.
    Font fittedFont() const;
    std::vector<std::string> displayedLines() const;

    // Several lines wrap at the given width, or at the label's own when none is given.
    Size sizeThatFits(Size size) const override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    std::vector<std::string> wrappedLines(const Font& font, double width) const;

    std::string text_;
    Font font_ = Font::systemFont(17.0);
    Color textColor_ { 0, 0, 0, 1 };
    TextAlignment alignment_ = TextAlignment::Left;
    LineBreakMode lineBreakMode_ = LineBreakMode::TailTruncation;
    int numberOfLines_ = 1;
    bool adjustsFontSizeToFitWidth_ = false;
    double minimumFontSize_ = 0.0;
};

}
