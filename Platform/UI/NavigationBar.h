#pragma once

#include "Platform/UI/BarStyle.h"
#include "Platform/UI/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Button;
class Label;
class ViewController;

// The bar of a navigation controller: the top screen's title (or title view) in the middle, its
// left button or a back button titled after the screen below on the left, its right button on
// the right.
class NavigationBar : public View {
public:
    static constexpr double height = 44.0;

    static std::shared_ptr<NavigationBar> create();
    NavigationBar();

    BarStyle barStyle() const { return style_; }
    void setBarStyle(BarStyle style);
    // A translucent bar lies over the screen's view instead of above it.
    bool isTranslucent() const { return translucent_ || style_ == BarStyle::BlackTranslucent; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> tint);

    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // Shows the items of the top of the stack.
    void showItems(const std::vector<std::shared_ptr<ViewController>>& stack);

    // The back button, when one shows.
    std::shared_ptr<Button> backButton() const { return backButton_; }

private:
    void applyStyle();
    std::shared_ptr<View> viewForItem(const std::shared_ptr<class BarButtonItem>& item);

    BarStyle style_ = BarStyle::Default;
    bool translucent_ = false;
    std::optional<Color> tint_;
    std::function<void()> backAction_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
};

}
