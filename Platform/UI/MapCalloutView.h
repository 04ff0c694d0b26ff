#pragma once

#include "Platform/UI/View.h"

#include <memory>
#include <string>

namespace platform {

class Label;

// The bubble over a selected pin: its title, its subtitle under it, and an accessory view on the
// right. Its point sits at the bottom middle.
class MapCalloutView : public View {
public:
    static constexpr double height = 48.0;
    static constexpr double pointerHeight = 10.0;

    static std::shared_ptr<MapCalloutView> create(
        const std::string& title, const std::string& subtitle, std::shared_ptr<View> accessory);
    MapCalloutView(const std::string& title, const std::string& subtitle, std::shared_ptr<View> accessory);

    const std::shared_ptr<Label>& titleLabel() const { return title_; }
    const std::shared_ptr<Label>& subtitleLabel() const { return subtitle_; }
    const std::shared_ptr<View>& accessory() const { return accessory_; }

    // Sizes the bubble to its texts, no wider than `maxWidth`.
    void fitWithin(double maxWidth);
    void layoutSubviews() override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    void connect();

    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> subtitle_;
    std::shared_ptr<View> accessory_;
};

}
