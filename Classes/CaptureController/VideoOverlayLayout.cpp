/*
 * Stateless arithmetic for the video overlay. It formats elapsed seconds as clock text and places
 * the filter tiles column by column in the pager, deriving the content width, the page count and
 * the page now showing. It also picks the filter and orientation a recording gets.
 */
#include "Classes/CaptureController/VideoOverlayLayout.h"

#include <cmath>
#include <cstdio>

namespace VideoOverlayLayout {

namespace {

std::string twoDigits(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

}

std::string recordTimeText(std::uint32_t seconds)
{
    const std::uint32_t minutes = seconds / 60;
    const std::string tail = twoDigits(seconds - 60 * minutes);
    // 3725 seconds gives 62 minutes and tail "05", so the text is "01:02:05"; 125 seconds gives
    // "02:05".
    if (minutes > 60)
        return twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60) + ":" + tail;
    return twoDigits(minutes) + ":" + tail;
}

platform::Rect filterTileFrame(int index)
{
    // Tiles run down a column first: index 4 is column 1, row 1, so its frame is {142, 111, 142,
    // 111}.
    const int column = index / filterTilesPerColumn;
    const int row = index % filterTilesPerColumn;
    return { column * filterTileWidth, row * filterTileHeight, filterTileWidth, filterTileHeight };
}

double filterPagerContentWidth(int count)
{
    if (count <= 0)
        return 0.0;
    // Seven tiles end in column 2 at x 284, so the width is 426.
    return filterTileFrame(count - 1).origin.x + filterTileWidth;
}

int filterPageCount(int count)
{
    return count <= 0 ? 0 : (count + filterTilesPerPage - 1) / filterTilesPerPage;
}

int filterPageForOffset(double offsetX, double pageWidth)
{
    if (pageWidth <= 0)
        return 0;
    // Half a page is subtracted so the page flips at its midpoint: with width 284, offset 300
    // gives floor(0.56) + 1 = 1, and offset 100 gives floor(-0.15) + 1 = 0.
    return static_cast<int>(std::floor((offsetX - pageWidth / 2) / pageWidth)) + 1;
}

std::int32_t filterFromSetting(std::int64_t stored, int count)
{
    return stored < 0 || stored > count ? 0 : static_cast<std::int32_t>(stored);
}

std::int32_t recordingFilter(std::int32_t selected, double screenScale, bool frontCamera)
{
    if (screenScale <= 1.0 || !frontCamera)
        return selected;
    if (selected == 0)
        return mirrorFilter;
    if (selected == mirrorFilter)
        return 0;
    return selected;
}

int recordingOrientation(int deviceOrientation)
{
    return deviceOrientation == 3 || deviceOrientation == 4 ? deviceOrientation : 1;
}

}
