#include "Classes/VideoRecorder/Edit/NXTableViewCell.h"

#include "Platform/Graphics/BitmapContext.h"

#include <gtest/gtest.h>

namespace {

// The alpha of a pixel of the cell drawn on a transparent ground.
struct DrawnCell {
    explicit DrawnCell(platform::Size size)
        : context(platform::BitmapContext::createImageContext(size, false, 1.0))
    {
        auto cell = NXTableViewCell::initWithStyleReuseIdentifier(platform::TableViewCellStyle::Default, "Mail");
        cell->setFrame({ { 0, 0 }, size });
        cell->drawRect(*context, cell->bounds());
    }
    std::uint8_t alpha(int x, int y) const { return context->data()[y * context->bytesPerRow() + x * 4 + 3]; }
    std::unique_ptr<platform::BitmapContext> context;
};

TEST(NXTableViewCell, IsAWhiteRoundedRectangleWhoseCornersStayClear)
{
    // Edge pixels are smoothed: inside means nearly opaque, outside nearly clear.
    auto inside = [](const DrawnCell& cell, int x, int y) { return cell.alpha(x, y) > 200; };
    auto outside = [](const DrawnCell& cell, int x, int y) { return cell.alpha(x, y) < 50; };

    const DrawnCell wide({ 120, 44 });
    EXPECT_TRUE(inside(wide, 60, 22));
    EXPECT_TRUE(outside(wide, 0, 0)) << "a corner of radius 12";
    EXPECT_TRUE(outside(wide, 2, 2));
    EXPECT_TRUE(inside(wide, 13, 0)) << "the straight edge starts after the radius";
    EXPECT_TRUE(inside(wide, 0, 22));

    // Lower than twice the radius: the ends are half circles of half the height.
    const DrawnCell low({ 120, 10 });
    EXPECT_TRUE(inside(low, 60, 5));
    EXPECT_TRUE(outside(low, 0, 0));
    EXPECT_TRUE(inside(low, 0, 5)) << "the half circle reaches the side at mid height";
    EXPECT_TRUE(inside(low, 10, 0)) << "and the straight edge starts half the height in";
}

}
