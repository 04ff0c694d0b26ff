#pragma once

#include "Platform/UI/View.h"

#include <memory>

// The red disc on the camera screen with the number of background saves still pending.
class VKBadgeView : public platform::View {
public:
    // Clear background, number 0.
    static std::shared_ptr<VKBadgeView> initWithFrame(const platform::Rect& frame);
    explicit VKBadgeView(const platform::Rect& frame);

    int mBadgeNumber() const { return mBadgeNumber_; }
    // Stores the number and asks for a redraw.
    void setBageNumber(int number);

    // The disc stretched over the rect, the number centred on it in white, shrunk from 16 down
    // to 10 points to fit 16 points of width; a number of two digits or more sits one point lower.
    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    int mBadgeNumber_ = 0;
};
