/*
 * Each factory builds one kind of bar item as a shared object with only its own fields set;
 * everything else keeps its default (enabled, plain style, tag 0). The item keeps a weak link to
 * the control a bar made for it. setEnabled updates that control while it still exists, and press
 * runs the action only while the item is enabled.
 */
#include "Platform/UI/BarButtonItem.h"

#include "Platform/UI/Control.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, BarButtonItemStyle style, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view)
{
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace()
{
    auto item = std::make_shared<BarButtonItem>();
    item->flexibleSpace_ = true;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width)
{
    auto item = std::make_shared<BarButtonItem>();
    item->width_ = width;
    return item;
}

void BarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    // The control is held weakly, so once the bar has dropped it only the flag changes.
    if (auto control = shownBy_.lock())
        control->setEnabled(enabled);
}

void BarButtonItem::press()
{
    // A disabled item does nothing on press, and so does one built without an action, such as a
    // space or a custom view.
    if (enabled_ && action_)
        action_(*this);
}

}
