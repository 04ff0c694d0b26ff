#pragma once

#include "Platform/UI/TableViewCell.h"

#include <memory>
#include <string>

// A table cell drawn as a white rounded rectangle on a clear ground, as the video share screen's
// entries are.
class NXTableViewCell : public platform::TableViewCell {
public:
    static constexpr double cornerRadius = 12.0;

    static std::shared_ptr<NXTableViewCell> initWithStyleReuseIdentifier(
        platform::TableViewCellStyle style, std::string reuseIdentifier);
    NXTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

    // White inside the rounded rectangle (the radius, or half the width or height when either is
    // smaller), then what every cell draws.
    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }
};
