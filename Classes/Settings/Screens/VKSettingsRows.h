#pragma once

#include "Platform/Graphics/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class ColorBox;
class Switch;
class TableViewCell;
class View;
}

// The pieces that several settings screens show alike: the texts of counts and choices, the
// switch of a row, and the row of colour boxes with the colour it stores.
namespace VKSettingsRows {

// "%d %@" with the localised "Seconds".
std::string seconds(int count);
// "%.1f %@" with the localised "Second" for 1.0 and "Seconds" for the others.
std::string timeLapseInterval(float seconds);
// "%.1f" with no unit.
std::string decimal(float value);
// "Low", "Medium", "Original" for 0 to 2; none for another index.
std::optional<std::string_view> resolutionName(std::int64_t index);

// A switch at the right of a fixed row.
std::shared_ptr<platform::Switch> addSwitch(platform::TableViewCell& cell, std::string_view accessibilityLabel);

// The colour boxes, tags 0 to 5 (red, green, blue, white, black, yellow), as direct subviews of a
// new view of the given width; each tap runs `chosen` with the box.
std::shared_ptr<platform::View> colorBoxes(double width, std::function<void(platform::ColorBox& box)> chosen);
// The box of `view` whose tag is `tag`, if any.
std::shared_ptr<platform::ColorBox> boxWithTag(const platform::View& view, std::int64_t tag);
// Every subview of the view becomes not selected.
void resetColorBoxSelectionForView(platform::View& view);
// A box's colour at alpha 1.0.
platform::Color opaqueColorOf(const platform::ColorBox& box);
// A new dictionary of the colour's first three components as float numbers, written to `key`.
void writeColor(std::string_view key, std::string_view red, std::string_view green, std::string_view blue,
    const platform::Color& color);

}
