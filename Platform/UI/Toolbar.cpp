/*
 * Lays its items out left to right and shares the width left after all items' own widths equally
 * among flexible spaces. Only custom views become subviews; other items are gaps in the layout.
 */
#include "Platform/UI/Toolbar.h"

#include "Platform/UI/BarButtonItem.h"

namespace platform {

namespace {

constexpr Color defaultBarColor { 0.43, 0.51, 0.6, 1.0 };

}

std::shared_ptr<Toolbar> Toolbar::create(const Rect& frame)
{
    return std::make_shared<Toolbar>(frame);
}

Toolbar::Toolbar(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(defaultBarColor);
}

void Toolbar::setBarStyle(BarStyle style)
{
    barStyle_ = style;
    setBackgroundColor(style == BarStyle::Default ? defaultBarColor : Color::white(0.0, 1.0));
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    // Old custom views leave the bar before the new ones join, and layout runs at once so the new
    // views get their frames now.
    for (const auto& item : items_) {
        if (item->customView())
            item->customView()->removeFromSuperview();
    }
    items_ = std::move(items);
    for (const auto& item : items_) {
        if (item->customView())
            addSubview(item->customView());
    }
    setNeedsLayout();
    layoutIfNeeded();
}

double Toolbar::fixedWidth() const
{
    double width = 0.0;
    // Every item without a custom view adds width(), flexible spaces included.
    for (const auto& item : items_)
        width += item->customView() ? item->customView()->bounds().width() : item->width();
    return width;
}

void Toolbar::layoutSubviews()
{
    std::size_t flexibleCount = 0;
    for (const auto& item : items_)
        flexibleCount += item->isFlexibleSpace() ? 1 : 0;
    // Clamped at 0 when fixed widths fill the bar; a 320-wide bar with 120 of fixed width gives
    // two flexible spaces 100 each.
    const double leftOver = std::max(0.0, bounds().width() - fixedWidth());
    const double flexibleWidth = flexibleCount ? leftOver / static_cast<double>(flexibleCount) : 0.0;
    double x = 0.0;
    for (const auto& item : items_) {
        if (const auto& view = item->customView()) {
            const Size size = view->bounds().size;
            view->setFrame({ x, (bounds().height() - size.height) / 2.0, size.width, size.height });
            x += size.width;
        } else {
            x += item->isFlexibleSpace() ? flexibleWidth : item->width();
        }
    }
}

}
