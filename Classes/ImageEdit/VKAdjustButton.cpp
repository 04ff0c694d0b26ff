/*
 * Creates the adjust button as a custom-type button owned through a shared pointer.
 */
#include "Classes/ImageEdit/VKAdjustButton.h"

std::shared_ptr<VKAdjustButton> VKAdjustButton::create(const platform::Rect& frame)
{
    return std::make_shared<VKAdjustButton>(frame);
}

VKAdjustButton::VKAdjustButton(const platform::Rect& frame)
    : platform::Button(platform::ButtonType::Custom, frame)
{
}
