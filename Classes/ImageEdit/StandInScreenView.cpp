/*
 * Builds a full-screen 320 x 480 placeholder view. It has a dark background, the localized title
 * in a centred white label across the middle and a rounded Done button near the bottom.
 */
#include "Classes/ImageEdit/StandInScreenView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"

std::shared_ptr<platform::View> makeStandInScreenView(const std::string& title, std::function<void()> done)
{
    auto view = std::make_shared<platform::View>(platform::Rect { 0, 0, 320, 480 });
    view->setBackgroundColor(platform::Color { 0.1, 0.1, 0.1, 1.0 });
    auto label = platform::Label::create(platform::Rect { 0, 200, 320, 40 });
    label->setText(platform::localizedString(title));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::white(1.0));
    // No background colour, so the label shows the dark view behind it.
    label->setBackgroundColor(std::nullopt);
    view->addSubview(label);
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, platform::Rect { 110, 380, 100, 44 });
    button->setTitle(platform::localizedString("Done"), platform::ControlState::Normal);
    // The callback is moved into the action rather than copied, and it runs on each touch-up
    // inside the button.
    button->addAction([done = std::move(done)](platform::Control&) { done(); }, platform::ControlEvents::TouchUpInside);
    view->addSubview(button);
    return view;
}
