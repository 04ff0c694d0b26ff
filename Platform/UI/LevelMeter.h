#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {

// A horizontal meter of a level from 0 to 1: a bar that fills from the left, green while low,
// amber in the middle and red near the top.
class LevelMeter : public View {
public:
    static std::shared_ptr<LevelMeter> create(const Rect& frame);
    explicit LevelMeter(const Rect& frame);

    double level() const { return level_; }
    // Clamped to 0 to 1; shown at the next redraw (setNeedsDisplay).
    void setLevel(double level);

    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    double level_ = 0.0;
};

}
