#pragma once

#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <string>

// The video overlay's arithmetic, apart from its views: the elapsed-time text, where the filter
// tiles lie in the pager and which page shows, and which filter a recording gets.
namespace VideoOverlayLayout {

inline constexpr double filterTileWidth = 142.0;
inline constexpr double filterTileHeight = 111.0;
inline constexpr int filterTilesPerColumn = 3;
inline constexpr int filterTilesPerPage = 6;
// The horizontal mirror, which a retina front camera's preview already is.
inline constexpr std::int32_t mirrorFilter = 7;

// "mm:ss"; above 60 whole minutes "hh:mm:ss" with the minutes taken modulo 60.
std::string recordTimeText(std::uint32_t seconds);

// The frame of tile `index` (0-based) in the pager's content: three to a column, columns side by
// side, two of them to a page.
platform::Rect filterTileFrame(int index);
// The width of the content that holds `count` tiles.
double filterPagerContentWidth(int count);
// ceil(count / 6): the pages that show every tile.
int filterPageCount(int count);
// The page whose larger part shows at `offsetX` in a pager `pageWidth` wide.
int filterPageForOffset(double offsetX, double pageWidth);

// A stored filter outside 0 .. `count` reads as none.
std::int32_t filterFromSetting(std::int64_t stored, int count);
// A retina front camera's preview is mirrored already: no filter and the mirror trade places.
std::int32_t recordingFilter(std::int32_t selected, double screenScale, bool frontCamera);
// Landscape (3 and 4) stays; anything else, flat or upside down, records upright (1).
int recordingOrientation(int deviceOrientation);

}
