#pragma once

#include "Platform/UI/BarStyle.h"
#include "Platform/UI/View.h"

#include <memory>
#include <vector>

namespace platform {

class BarButtonItem;

// A bar of items from left to right: custom views at their own size, centred on the bar's
// height, gaps of a fixed width, and flexible gaps that share the width left over.
class Toolbar : public View {
public:
    static std::shared_ptr<Toolbar> create(const Rect& frame);
    explicit Toolbar(const Rect& frame);

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);

    void layoutSubviews() override;

private:
    double fixedWidth() const;

    BarStyle barStyle_ = BarStyle::Default;
    std::vector<std::shared_ptr<BarButtonItem>> items_;
};

}
