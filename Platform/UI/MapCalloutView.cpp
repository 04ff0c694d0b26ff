/*
 * Builds and draws the dark bubble shown over a selected pin. create makes the view and then
 * attaches its labels and accessory, and fitWithin sets its width from the measured texts.
 * layoutSubviews puts the accessory at the right and the labels at the left, and drawRect fills a
 * rounded rectangle with a pointer under its middle. The bubble takes the top bubbleHeight points
 * and the pointer takes the rest of height.
 */
#include "Platform/UI/MapCalloutView.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Label.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double margin = 8.0;
// 38 points: the part above the 10-point pointer that holds the texts.
constexpr double bubbleHeight = MapCalloutView::height - MapCalloutView::pointerHeight;
Font titleFont()
{
    return Font::boldSystemFont(15.0);
}

Font subtitleFont()
{
    return Font::systemFont(12.0);
}

}

std::shared_ptr<MapCalloutView> MapCalloutView::create(
    const std::string& title, const std::string& subtitle, std::shared_ptr<View> accessory)
{
    // Subviews are attached only after construction, once a shared_ptr owns the callout.
    auto callout = std::make_shared<MapCalloutView>(title, subtitle, std::move(accessory));
    callout->connect();
    return callout;
}

MapCalloutView::MapCalloutView(const std::string& title, const std::string& subtitle, std::shared_ptr<View> accessory)
    : View({ 0, 0, 100, height })
    , title_(Label::create())
    , subtitle_(Label::create())
    , accessory_(std::move(accessory))
{
    // No background, so the bubble drawn behind the labels shows through.
    title_->setBackgroundColor(std::nullopt);
    subtitle_->setBackgroundColor(std::nullopt);
    title_->setText(title);
    title_->setFont(titleFont());
    title_->setTextColor({ 1, 1, 1, 1 });
    subtitle_->setText(subtitle);
    subtitle_->setFont(subtitleFont());
    subtitle_->setTextColor({ 0.85, 0.85, 0.85, 1 });
    // fitWithin and layoutSubviews check for a hidden subtitle to choose the one-line form.
    subtitle_->setHidden(subtitle.empty());
    setAccessibilityLabel("Callout");
}

void MapCalloutView::connect()
{
    addSubview(title_);
    addSubview(subtitle_);
    if (accessory_)
        addSubview(accessory_);
}

void MapCalloutView::fitWithin(double maxWidth)
{
    // Measured with the same fonts the labels were given, so the width matches what they draw.
    double texts = std::max(titleFont().widthOfText(title_->text()),
        subtitle_->isHidden() ? 0.0 : subtitleFont().widthOfText(subtitle_->text()));
    double extra = accessory_ ? accessory_->bounds().width() + margin : 0.0;
    // Example: a title 120 wide, a subtitle 90 wide and a 30-point accessory give 120 + 38 + 16 =
    // 174. The clamp keeps the width at 60 or more, even when maxWidth is smaller.
    double width = std::clamp(texts + extra + 2 * margin, 60.0, std::max(60.0, maxWidth));
    setBounds({ 0, 0, width, height });
    setNeedsLayout();
    setNeedsDisplay();
}

void MapCalloutView::layoutSubviews()
{
    double right = bounds().width() - margin;
    if (accessory_) {
        Size size = accessory_->bounds().size;
        accessory_->setFrame({ right - size.width, (bubbleHeight - size.height) / 2, size.width, size.height });
        right -= size.width + margin;
    }
    double textWidth = std::max(0.0, right - margin);
    if (subtitle_->isHidden()) {
        // One line: a 20-point title centred in the 38-point bubble, at y 9.
        title_->setFrame({ margin, (bubbleHeight - 20) / 2, textWidth, 20 });
        return;
    }
    // Two lines: the subtitle's frame overlaps the title's by one point so both fit in the bubble.
    title_->setFrame({ margin, 3, textWidth, 19 });
    subtitle_->setFrame({ margin, 21, textWidth, 15 });
}

void MapCalloutView::drawRect(BitmapContext& context, const Rect&)
{
    const double middle = bounds().width() / 2;
    Path bubble;
    bubble.addRoundedRect({ 0, 0, bounds().width(), bubbleHeight }, 8);
    // The pointer's base starts one point inside the bubble so no seam shows between the two
    // shapes, and its tip reaches the view's bottom middle.
    bubble.moveToPoint({ middle - pointerHeight, bubbleHeight - 1 });
    bubble.addLineToPoint({ middle, height });
    bubble.addLineToPoint({ middle + pointerHeight, bubbleHeight - 1 });
    bubble.closeSubpath();
    context.setFillColor({ 0.1, 0.1, 0.12, 0.88 });
    context.fillPath(bubble);
}

}
