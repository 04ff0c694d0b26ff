/*
 * A custom button filled with one colour. Its rounded border grows thick and changes colour when
 * the button is selected, and it is reapplied after the button's own refresh on every state
 * change.
 */
#include "Platform/UI/ColorBox.h"

namespace platform {

std::shared_ptr<ColorBox> ColorBox::create(const Rect& frame, Color colour, int tag)
{
    auto box = std::make_shared<ColorBox>(frame, colour);
    box->setTag(tag);
    return box;
}

ColorBox::ColorBox(const Rect& frame, Color colour)
    : Button(ButtonType::Custom, frame)
{
    setBackgroundColor(colour);
    layer().setCornerRadius(4);
    // Sets the unselected border at once, before any state change happens.
    stateDidChange();
}

void ColorBox::stateDidChange()
{
    Button::stateDidChange();
    layer().setBorderWidth(isSelected() ? 4.0 : 1.0);
    layer().setBorderColor(isSelected() ? Color { 0.0, 0.45, 0.95, 1 } : Color { 0.55, 0.55, 0.55, 1 });
}

}
