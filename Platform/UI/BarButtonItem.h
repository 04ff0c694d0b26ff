#pragma once

#include "Platform/Graphics/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Control;
class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };

// A button of a navigation bar or a toolbar: a title, an image or a view of the screen's own.
class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem& item)>;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withImage(Image image, BarButtonItemStyle style, Action action);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    // Flexible space between the items of a toolbar.
    static std::shared_ptr<BarButtonItem> flexibleSpace();
    // A gap of a set width between the items of a toolbar.
    static std::shared_ptr<BarButtonItem> fixedSpace(double width);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::optional<Image>& image() const { return image_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    BarButtonItemStyle style() const { return style_; }
    bool isFlexibleSpace() const { return flexibleSpace_; }
    // The width of a fixed space; 0 for every other item.
    double width() const { return width_; }
    bool isEnabled() const { return enabled_; }
    // The button a bar shows for the item follows, looking disabled as it is.
    void setEnabled(bool enabled);
    // The button a bar made to show the item; a custom view is the screen's own to enable.
    void setShownBy(const std::shared_ptr<Control>& control) { shownBy_ = control; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // What a press does: the action, when the item is enabled.
    void press();

private:
    std::string title_;
    std::optional<Image> image_;
    std::shared_ptr<View> customView_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    Action action_;
    bool flexibleSpace_ = false;
    double width_ = 0.0;
    bool enabled_ = true;
    int tag_ = 0;
    std::weak_ptr<Control> shownBy_;
};

}
