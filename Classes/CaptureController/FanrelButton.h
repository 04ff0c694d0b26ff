#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/UI/Control.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class Label;
}

// An expanding option control. Collapsed it shows a title image and the selected item; a touch
// widens it to show every item side by side, and touching an item selects it and collapses it
// again. It reports each change of the selected item as ValueChanged; the item names are shown
// as given, so the caller passes them already localised.
class FanrelButton : public platform::Control {
public:
    static constexpr float defaultButtonWidth = 52.0f;

    static std::shared_ptr<FanrelButton> initWithPointTitleButtonNames(
        platform::Point point, const std::string& title, const std::vector<std::string>& buttonNames);
    static std::shared_ptr<FanrelButton> initWithPointTitleButtonNamesSelectedItem(platform::Point point,
        const std::string& title, const std::vector<std::string>& buttonNames, std::int32_t selectedItem);
    static std::shared_ptr<FanrelButton> initWithPointTitleButtonNamesSelectedItemButtonWidth(platform::Point point,
        const std::string& title, const std::vector<std::string>& buttonNames, std::int32_t selectedItem,
        float buttonWidth);

    FanrelButton(platform::Point point, const std::string& title, std::size_t itemCount, float buttonWidth);

    bool expanded() const { return _expanded; }
    const std::shared_ptr<platform::ImageView>& titleLabel() const { return _titleLabel; }
    platform::Rect frameExpanded() const { return _frameExpanded; }
    platform::Rect frameShrunk() const { return _frameShrunk; }
    float buttonWidth() const { return _buttonWidth; }
    std::int32_t selectedItem() const { return _selectedItem; }
    const std::vector<std::shared_ptr<platform::Label>>& labels() const { return _labels; }

    // Selects the item and collapses the control; an index outside the items changes nothing.
    void setSelectedItem(std::int32_t index);
    // The control's own touch-up-inside action.
    void chooseLabelForEvent(platform::Control& sender, const platform::Event& event);
    // Collapses the control without changing the selection.
    void collapseButton();

    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;

private:
    void addLabels(const std::vector<std::string>& buttonNames);
    void expand();
    void layOutCollapsed(std::size_t selected);
    void resizeKeepingOrigin(const platform::Rect& frame);
    bool touchLiesIn(const platform::Event& event, const platform::View& view) const;

    bool _expanded = false;
    std::shared_ptr<platform::ImageView> _titleLabel;
    platform::Rect _frameExpanded;
    platform::Rect _frameShrunk;
    float _buttonWidth = defaultButtonWidth;
    std::int32_t _selectedItem = 0;
    std::vector<std::shared_ptr<platform::Label>> _labels;
    // The touch-up that is being reported, for the action that reads where it landed.
    const platform::Event* pendingEvent_ = nullptr;
    platform::DelayedCalls collapseCalls_;
};
