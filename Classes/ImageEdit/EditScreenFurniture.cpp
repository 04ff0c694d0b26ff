/*
 * Builds the edit screen's fixed parts: image buttons, a bottom bar of equal-width buttons, a
 * centred bar button, a grid menu of titled buttons, a title label, and a hidden saving animation
 * with its caption. Each builder returns a new view. The bar and menu builders also append the
 * buttons they create to the caller's vector, so the caller can reach them later. Labels pass
 * through localizedString. A missing bundle image falls back to a fixed size or is skipped.
 */
#include "Classes/ImageEdit/EditScreenFurniture.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

#include <string>

namespace EditScreenFurniture {

namespace {

// Button placement within the bar, in points from the bar's top.
constexpr double barButtonTop = 11.0;
constexpr double barButtonHeight = 48.0;
// The menu grid's column count; rows grow to fit the items.
constexpr int menuColumns = 3;
constexpr double menuTitleSize = 15.0;
constexpr double menuRowHeight = 50.0;
constexpr double menuPadding = 6.0;
// The saving animation's square side and its top edge, in points.
constexpr double loaderSide = 60.0;
constexpr double loaderTop = 170.0;
constexpr int loaderFrames = 8;
constexpr double loaderDuration = 0.8;

// An empty name leaves that state without an image, which is how callers skip the highlighted or
// disabled look.
void setStateImage(platform::Button& button, std::string_view name, platform::ControlState state)
{
    if (!name.empty())
        button.setImage(platform::BundleImages::named(name), state);
}

}

std::shared_ptr<platform::Button> imageButton(
    const platform::Rect& frame, const ButtonImages& images, const std::string& label, std::function<void()> action)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    setStateImage(*button, images.normal, platform::ControlState::Normal);
    setStateImage(*button, images.highlighted, platform::ControlState::Highlighted);
    setStateImage(*button, images.disabled, platform::ControlState::Disabled);
    button->setAccessibilityLabel(label);
    // The action runs on touch-up inside. It ignores which control sent it.
    button->addAction(
        [action = std::move(action)](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
    return button;
}

std::shared_ptr<platform::View> bottomBar(const platform::Rect& frame, const std::vector<BarItem>& items,
    std::vector<std::shared_ptr<platform::Button>>& buttons)
{
    auto bar = platform::View::create(frame);
    auto strip = platform::ImageView::create({ 0, 0, frame.size.width, frame.size.height });
    strip->setImage(platform::BundleImages::named("BottomStrip.png"));
    bar->addSubview(strip);
    // Divides the bar equally: 320 points and 5 items give 64 each. With no items, the loop adds
    // nothing.
    const double width = frame.size.width / static_cast<double>(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        auto button = imageButton({ width * static_cast<double>(index), barButtonTop, width, barButtonHeight },
            items[index].images, platform::localizedString(items[index].label), items[index].action);
        bar->addSubview(button);
        // The buttons are appended; the vector is not cleared first.
        buttons.push_back(button);
    }
    return bar;
}

std::shared_ptr<platform::View> barButtonContainer(std::string_view image, const std::string& label,
    std::function<void()> action, std::shared_ptr<platform::Button>& button)
{
    auto container = platform::View::create({ 0, 0, 60, 44 });
    auto picture = platform::BundleImages::named(image);
    // A missing image falls back to 50 x 30 so that the button is still placed.
    const platform::Size size = picture ? picture->size() : platform::Size { 50, 30 };
    // Centres the button in the 60 x 44 container: a 40 x 24 image sits at (10, 10). Only the
    // normal state has an image.
    button = imageButton({ (60 - size.width) / 2, (44 - size.height) / 2, size.width, size.height }, { image, "", "" },
        platform::localizedString(label), std::move(action));
    container->addSubview(button);
    return container;
}

std::shared_ptr<platform::View> optionsMenu(
    double bottom, const std::vector<MenuItem>& items, std::vector<std::shared_ptr<platform::Button>>& buttons)
{
    // Rounds up to whole rows: 7 items with 3 columns give 3 rows, a height of 3 x 50 + 12 = 162.
    const int rows = (static_cast<int>(items.size()) + menuColumns - 1) / menuColumns;
    const double height = rows * menuRowHeight + 2 * menuPadding;
    // Placed so that the menu's bottom edge is at the given y, across a fixed 320-point width.
    auto menu = platform::View::create({ 0, bottom - height, 320, height });
    menu->setBackgroundColor(platform::Color { 0.08, 0.08, 0.1, 0.92 });
    menu->setAccessibilityLabel("Edit Options");
    const double width = (320 - 2 * menuPadding) / menuColumns;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const int row = static_cast<int>(index) / menuColumns;
        const int column = static_cast<int>(index) % menuColumns;
        // Each button is inset 2 points on every side of its cell, which leaves a 4-point gap
        // between neighbours.
        auto button = platform::Button::create(platform::ButtonType::RoundedRect,
            { menuPadding + column * width + 2, menuPadding + row * menuRowHeight + 2, width - 4, menuRowHeight - 4 });
        const std::string title = platform::localizedString(items[index].title);
        button->setTitle(title, platform::ControlState::Normal);
        // A long title takes a second line rather than a smaller font than its neighbours'.
        button->titleLabel().setFont(platform::Font::boldSystemFont(menuTitleSize));
        button->titleLabel().setNumberOfLines(2);
        button->titleLabel().setLineBreakMode(platform::LineBreakMode::WordWrap);
        button->setAccessibilityLabel(title);
        button->addAction(
            [action = items[index].action](platform::Control&) { action(); }, platform::ControlEvents::TouchUpInside);
        menu->addSubview(button);
        buttons.push_back(button);
    }
    return menu;
}

std::shared_ptr<platform::View> titleView(const std::string& title)
{
    auto label = platform::Label::create({ 0, 0, 120, 44 });
    label->setText(platform::localizedString(title));
    label->setFont(platform::Font::named("Verdana", 18));
    // The font shrinks to fit the width, down to 14 points at the smallest. Longer text is then
    // truncated in the middle.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(14);
    label->setTextColor(platform::Color { 0.0, 0.89, 1.0, 1.0 });
    label->setNumberOfLines(1);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setLineBreakMode(platform::LineBreakMode::MiddleTruncation);
    label->setBackgroundColor(std::nullopt);
    return label;
}

std::shared_ptr<platform::ImageView> savingIndicator(double width)
{
    auto indicator = platform::ImageView::create({ (width - loaderSide) / 2, loaderTop, loaderSide, loaderSide });
    std::vector<platform::Image> frames;
    // Looks for Loader_1.png through Loader_8.png, and any frame that is missing is left out of
    // the animation.
    for (int frame = 1; frame <= loaderFrames; ++frame)
        if (auto image = platform::BundleImages::named("Loader_" + std::to_string(frame) + ".png"))
            frames.push_back(*image);
    indicator->setAnimationImages(std::move(frames));
    indicator->setAnimationDuration(loaderDuration);
    // Hidden until a save shows it.
    indicator->setHidden(true);
    indicator->setAccessibilityLabel("Saving");
    return indicator;
}

std::shared_ptr<platform::ImageView> savingText(double width)
{
    auto image = platform::BundleImages::named("SavingText.png");
    const platform::Size size = image ? image->size() : platform::Size { 120, 30 };
    // Centred, 10 points below the indicator: its top is 170 + 60 + 10 = 240. A missing image
    // falls back to 120 x 30.
    auto text = platform::ImageView::create(
        { (width - size.width) / 2, loaderTop + loaderSide + 10, size.width, size.height });
    text->setImage(image);
    text->setHidden(true);
    return text;
}

}
