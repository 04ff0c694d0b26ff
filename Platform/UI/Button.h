#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Control.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

class ImageView;
class Label;

enum class ButtonType { Custom, RoundedRect };

// A control with a title, an image and a background image for each state; a state without its
// own falls back to the normal state's. Disabled without a title colour or picture of its own for
// the state, the button shows the one it falls back to dimmed, as the handset does.
class Button : public Control {
public:
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    Button(ButtonType type, const Rect& frame);

    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state);
    std::optional<std::string> titleForState(ControlState state) const;
    void setTitleColor(Color color, ControlState state);
    void setImage(std::optional<Image> image, ControlState state);
    std::optional<Image> imageForState(ControlState state) const;
    void setBackgroundImage(std::optional<Image> image, ControlState state);
    std::optional<Image> backgroundImageForState(ControlState state) const;

    std::string currentTitle() const;
    std::optional<Image> currentImage() const;
    std::optional<Image> currentBackgroundImage() const;

    Label& titleLabel() { return *titleLabel_; }
    ImageView& imageView() { return *imageView_; }

    void layoutSubviews() override;

protected:
    void stateDidChange() override;

private:
    template <typename Value>
    static std::optional<Value> lookup(const std::map<ControlState, Value>& values, ControlState state);
    // Whether a disabled state finds a value set for a disabled state, not one it falls back to.
    template <typename Value> bool hasOwnDisabledValue(const std::map<ControlState, Value>& values) const;
    void refresh();
    void attachParts();

    ButtonType type_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, Image> images_;
    std::map<ControlState, Image> backgroundImages_;
    std::shared_ptr<ImageView> backgroundView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
};

}
