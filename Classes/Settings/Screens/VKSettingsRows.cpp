/*
 * Implements the helpers the settings screens share: text for counts, intervals and resolution
 * names, a switch placed at a row's right edge, and a row of six colour boxes. boxWithTag and
 * resetColorBoxSelectionForView walk only a view's direct subviews, which is how colorBoxes lays
 * out its boxes. opaqueColorOf and writeColor turn a tapped box into a dictionary of components
 * stored under a key.
 */
#include "Classes/Settings/Screens/VKSettingsRows.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/ColorBox.h"
#include "Platform/UI/Switch.h"
#include "Platform/UI/TableViewCell.h"

#include <array>
#include <cstdio>

namespace VKSettingsRows {

namespace {

constexpr double boxSide = 36.0;
// A colour's index here becomes its box's tag, so reordering the palette changes which tag means
// which colour.
constexpr std::array<platform::Color, 6> palette { {
    { 1, 0, 0, 1 },
    { 0, 0.8, 0, 1 },
    { 0, 0, 1, 1 },
    { 1, 1, 1, 1 },
    { 0, 0, 0, 1 },
    { 1, 0.85, 0, 1 },
} };

std::string formatted(const char* format, double value)
{
    // With a 32-byte buffer, snprintf cuts longer output and still ends it with a null, so the
    // result has at most 31 characters.
    std::array<char, 32> text {};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

}

std::string seconds(int count)
{
    return std::to_string(count) + " " + platform::localizedString("Seconds");
}

std::string timeLapseInterval(float seconds)
{
    // The test against 1.0f is exact. An interval of 1.0 gives "1.0" with "Second", while 0.5 and
    // 1.5 take "Seconds".
    return decimal(seconds) + " " + platform::localizedString(seconds == 1.0f ? "Second" : "Seconds");
}

std::string decimal(float value)
{
    return formatted("%.1f", value);
}

std::optional<std::string_view> resolutionName(std::int64_t index)
{
    constexpr std::array<std::string_view, 3> names { "Low", "Medium", "Original" };
    // Bounds are checked before the cast, so a negative index cannot wrap into a large size_t.
    if (index < 0 || index >= static_cast<std::int64_t>(names.size()))
        return std::nullopt;
    return names[static_cast<std::size_t>(index)];
}

std::shared_ptr<platform::Switch> addSwitch(platform::TableViewCell& cell, std::string_view accessibilityLabel)
{
    // x is the cell width minus 30 minus the switch width, so the switch's right edge sits 30
    // points in. y centres it in a 44-point row, whatever the cell's actual height.
    auto control = platform::Switch::create(
        { cell.bounds().size.width - 30 - platform::Switch::width, (44 - platform::Switch::height) / 2 });
    control->setAccessibilityLabel(platform::localizedString(accessibilityLabel) + " switch");
    cell.contentView()->addSubview(control);
    return control;
}

std::shared_ptr<platform::View> colorBoxes(double width, std::function<void(platform::ColorBox& box)> chosen)
{
    auto row = platform::View::create({ 0, 0, width, 44 });
    // Spreads the leftover width into seven equal gaps around the six boxes. For a width of 300
    // the gap is (300 - 216) / 7 = 12.
    const double gap = (width - palette.size() * boxSide) / (palette.size() + 1);
    for (std::size_t index = 0; index < palette.size(); ++index) {
        // Box i starts at gap + i * (36 + gap). With a gap of 12, box 0 starts at 12 and box 5 at
        // 12 + 5 * 48 = 252, ending at 288 and leaving the last 12.
        const double x = gap + static_cast<double>(index) * (boxSide + gap);
        // A y of 4 centres the 36-point box in the 44-point row.
        auto box = platform::ColorBox::create({ x, 4, boxSide, boxSide }, palette[index], static_cast<int>(index));
        box->setAccessibilityLabel("Color " + std::to_string(index));
        // The lambda holds its own copy of chosen, so the caller's function object need not
        // outlive the row. The cast takes the sender to be the box that registered the action.
        box->addAction([chosen](platform::Control& sender) { chosen(static_cast<platform::ColorBox&>(sender)); },
            platform::ControlEvents::TouchUpInside);
        row->addSubview(box);
    }
    return row;
}

std::shared_ptr<platform::ColorBox> boxWithTag(const platform::View& view, std::int64_t tag)
{
    for (const auto& subview : view.subviews()) {
        // Subviews that are not colour boxes are skipped, and the first box with a matching tag
        // wins.
        auto box = std::dynamic_pointer_cast<platform::ColorBox>(subview);
        if (box && box->tag() == tag)
            return box;
    }
    return nullptr;
}

void resetColorBoxSelectionForView(platform::View& view)
{
    for (const auto& subview : view.subviews()) {
        // Clears every Control subview, not only colour boxes.
        if (auto control = std::dynamic_pointer_cast<platform::Control>(subview))
            control->setSelected(false);
    }
}

platform::Color opaqueColorOf(const platform::ColorBox& box)
{
    // A box with no background colour falls back to a default-constructed Color, and its alpha is
    // then forced to 1.
    auto color = box.backgroundColor().value_or(platform::Color {});
    color.alpha = 1.0;
    return color;
}

void writeColor(std::string_view key, std::string_view red, std::string_view green, std::string_view blue,
    const platform::Color& color)
{
    platform::Dictionary components;
    // Only red, green and blue are stored, as floats. The dictionary replaces whatever was under
    // the key before.
    components.set(red, platform::Value(static_cast<float>(color.red)));
    components.set(green, platform::Value(static_cast<float>(color.green)));
    components.set(blue, platform::Value(static_cast<float>(color.blue)));
    platform::UserDefaults::standard().setObjectForKey(platform::Value(std::move(components)), key);
}

}
