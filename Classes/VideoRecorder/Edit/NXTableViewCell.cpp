/*
 * A table cell that paints a white rounded rectangle behind its usual contents and leaves the
 * corners clear.
 */
#include "Classes/VideoRecorder/Edit/NXTableViewCell.h"

#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Path.h"

#include <algorithm>

std::shared_ptr<NXTableViewCell> NXTableViewCell::initWithStyleReuseIdentifier(
    platform::TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<NXTableViewCell>(style, std::move(reuseIdentifier));
}

NXTableViewCell::NXTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    // The corners outside the rounded rectangle show what lies under the cell.
    setBackgroundColor(std::nullopt);
}

void NXTableViewCell::drawRect(platform::BitmapContext& context, const platform::Rect& rect)
{
    // The radius is capped at half the shorter side, e.g. a row 20 high rounds by at most 10.
    const double radius = std::min({ cornerRadius, rect.width() / 2, rect.height() / 2 });
    platform::Path outline;
    outline.addRoundedRect(rect, radius);
    // The clip is saved and then restored, so the base drawing that follows is not cut to the
    // outline.
    context.saveGState();
    context.clipToPath(outline);
    context.setFillColor({ 1, 1, 1, 1 });
    context.fillRect(rect);
    context.restoreGState();
    TableViewCell::drawRect(context, rect);
}
