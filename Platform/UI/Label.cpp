/*
 * Draws a label's text into a bitmap and measures it. Each setter stores its value and marks the
 * view for redraw. drawRect then asks displayedLines for the lines. That method either truncates
 * one line with fittedFont, or wraps with wrapText and caps the count by numberOfLines and by how
 * many lines fit the height. sizeThatFits measures through the same wrapping, so layout and
 * drawing break lines in the same places.
 */
#include "Platform/UI/Label.h"

#include "Platform/UI/TextWrapping.h"

#include "Platform/Graphics/BitmapContext.h"

#include <algorithm>
#include <sstream>

namespace platform {

std::shared_ptr<Label> Label::create(const Rect& frame)
{
    return std::make_shared<Label>(frame);
}

Label::Label(const Rect& frame)
    : View(frame)
{
    // Labels start opaque white; a caller that wants the parent to show through sets another
    // background.
    setBackgroundColor(Color { 1, 1, 1, 1 });
}

void Label::setText(std::string text)
{
    text_ = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(Font font)
{
    font_ = std::move(font);
    setNeedsDisplay();
}

void Label::setTextColor(Color color)
{
    textColor_ = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    // Negative counts become 0, which means no limit on lines.
    numberOfLines_ = std::max(0, lines);
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    adjustsFontSizeToFitWidth_ = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumFontSize(double size)
{
    minimumFontSize_ = size;
    setNeedsDisplay();
}

Font Label::fittedFont() const
{
    // Only a single line shrinks; wrapped text keeps the font as set.
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1)
        return font_;
    return font_.withSize(font_.fittingPointSize(text_, bounds().size.width, minimumFontSize_));
}

std::vector<std::string> Label::displayedLines() const
{
    const double width = bounds().size.width;
    if (numberOfLines_ == 1) {
        const Font font = fittedFont();
        return { font.truncated(text_, width, lineBreakMode_) };
    }
    auto lines = wrappedLines(font_, width);
    const double lineHeight = font_.lineHeight();
    std::size_t limit = numberOfLines_ > 0 ? static_cast<std::size_t>(numberOfLines_) : lines.size();
    // Cap the count by the lines the height holds, never fewer than one: a height of 50 with a
    // line height of 20 gives 2.
    if (lineHeight > 0)
        limit = std::min(limit, std::max<std::size_t>(1, static_cast<std::size_t>(bounds().size.height / lineHeight)));
    if (lines.size() > limit) {
        // The last line shown carries the rest, cut off with an ellipsis.
        std::string rest = lines[limit - 1];
        for (std::size_t i = limit; i < lines.size(); ++i)
            rest += " " + lines[i];
        lines.resize(limit);
        lines.back() = font_.truncated(rest, width, LineBreakMode::TailTruncation);
    }
    return lines;
}

std::vector<std::string> Label::wrappedLines(const Font& font, double width) const
{
    return wrapText(text_, font, width);
}

std::vector<std::string> wrapText(const std::string& text, const Font& font, double width)
{
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    // Each newline starts a paragraph. An empty paragraph still yields an empty line, so blank
    // lines keep their height.
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word;
        std::string line;
        while (words >> word) {
            const std::string candidate = line.empty() ? word : line + " " + word;
            // A word is never split: one wider than the width stands alone on an over-long line,
            // because an empty line always takes the next word.
            if (!line.empty() && font.widthOfText(candidate) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

Size Label::sizeThatFits(Size size) const
{
    // A single line is measured unwrapped, and the given size is ignored.
    if (numberOfLines_ == 1)
        return font_.sizeOfText(text_);
    auto lines = wrappedLines(font_, size.width > 0 ? size.width : bounds().size.width);
    double width = 0;
    for (const auto& line : lines)
        width = std::max(width, font_.widthOfText(line));
    return { width, font_.lineHeight() * static_cast<double>(lines.size()) };
}

void Label::drawRect(BitmapContext& context, const Rect&)
{
    if (text_.empty())
        return;
    const Font font = fittedFont();
    const auto lines = displayedLines();
    const double lineHeight = font.lineHeight();
    const Rect bounds = this->bounds();
    // Centre the block vertically: a height of 100, a line height of 20 and 3 lines start at minY
    // + 20.
    double y = bounds.minY() + (bounds.size.height - lineHeight * static_cast<double>(lines.size())) / 2;
    context.setFillColor(textColor_);
    for (const auto& line : lines) {
        // The lines are already truncated, so drawing only clips.
        context.drawTextInRect(
            line, { bounds.minX(), y, bounds.size.width, lineHeight }, font, alignment_, LineBreakMode::Clip);
        y += lineHeight;
    }
}

}
