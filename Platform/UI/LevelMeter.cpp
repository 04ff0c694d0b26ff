/*
 * Draws the level as 20 equal segments across the bounds, each lit in the colour for its place or
 * shown in grey.
 */
#include "Platform/UI/LevelMeter.h"

#include "Platform/Graphics/BitmapContext.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int segmentCount = 20;
constexpr double segmentGap = 2.0;
constexpr Color unlitColor { 0.2, 0.2, 0.2, 0.6 };

Color litColor(double position)
{
    if (position < 0.5)
        return { 0.2, 0.85, 0.2, 1.0 };
    if (position < 0.8)
        return { 1.0, 0.75, 0.0, 1.0 };
    return { 0.95, 0.15, 0.1, 1.0 };
}

}

std::shared_ptr<LevelMeter> LevelMeter::create(const Rect& frame)
{
    return std::make_shared<LevelMeter>(frame);
}

LevelMeter::LevelMeter(const Rect& frame)
    : View(frame)
{
    // The meter only displays, so touches pass through to the views below.
    setUserInteractionEnabled(false);
}

void LevelMeter::setLevel(double level)
{
    level_ = std::clamp(level, 0.0, 1.0);
}

void LevelMeter::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    // With a width of 238, the 19 gaps take 38, which leaves segments 10 wide.
    const double segmentWidth = (b.width() - segmentGap * (segmentCount - 1)) / segmentCount;
    const double barHeight = b.height() / 2.0;
    for (int i = 0; i < segmentCount; ++i) {
        // A segment lights when its centre is at or below the level: at 0.5 the first ten light,
        // because the eleventh centres at 0.525.
        const double position = (i + 0.5) / segmentCount;
        context.setFillColor(position <= level_ ? litColor(position) : unlitColor);
        context.fillRect(
            { b.minX() + i * (segmentWidth + segmentGap), b.midY() - barHeight / 2.0, segmentWidth, barHeight });
    }
}

}
