/*
 * Checks the pure helpers of VideoOverlayLayout on their own: elapsed-time text, filter tile
 * frames and pager sizes, page lookup from an offset, reading the stored filter, and the filter
 * and orientation used for recording.
 */
#include "Classes/CaptureController/VideoOverlayLayout.h"

#include <gtest/gtest.h>

using namespace VideoOverlayLayout;

// Minutes run past 59 with no hour field until 3660 s, which is sixty-one whole minutes, so 3659
// reads 60:59. 3725 s is 1 h 2 min 5 s, giving 01:02:05.
TEST(VideoOverlayLayout, RecordTimeShowsHoursOnlyAboveSixtyWholeMinutes)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        { 0, "00:00" },
        { 5, "00:05" },
        { 59, "00:59" },
        { 60, "01:00" },
        { 3599, "59:59" },
        { 3600, "60:00" },
        { 3659, "60:59" },
        { 3660, "01:01:00" },
        { 3725, "01:02:05" },
        { 36000, "10:00:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(recordTimeText(seconds), text) << seconds << " s";
}

TEST(VideoOverlayLayout, TilesFillColumnsOfThreeAndPagesOfTwoColumns)
{
    // Tile i sits in column i / 3 and row i % 3 of a grid of 142 by 111 cells. So tile 7 is in
    // column 2, row 1, at 284, 111. Two columns, 284 points, make one page.
    const std::pair<int, platform::Point> origins[] = {
        { 0, { 0, 0 } },
        { 2, { 0, 222 } },
        { 3, { 142, 0 } },
        { 5, { 142, 222 } },
        { 6, { 284, 0 } },
        { 7, { 284, 111 } },
        { 11, { 426, 222 } },
    };
    for (const auto& [index, origin] : origins) {
        EXPECT_EQ(filterTileFrame(index), (platform::Rect { origin.x, origin.y, 142, 111 })) << "tile " << index;
    }
    // Width is whole columns times 142, so 13 tiles need five columns, 710. Pages hold six tiles
    // each, rounded up.
    const std::pair<int, double> widths[] = { { 0, 0 }, { 1, 142 }, { 3, 142 }, { 4, 284 }, { 12, 568 }, { 13, 710 } };
    for (const auto& [count, width] : widths)
        EXPECT_EQ(filterPagerContentWidth(count), width) << count << " tiles";
    const std::pair<int, int> pages[] = { { 0, 0 }, { 1, 1 }, { 6, 1 }, { 7, 2 }, { 12, 2 }, { 13, 3 } };
    for (const auto& [count, pageCount] : pages)
        EXPECT_EQ(filterPageCount(count), pageCount) << count << " tiles";
}

TEST(VideoOverlayLayout, ThePageIsTheOneMostOfWhichShows)
{
    // The page is the offset divided by the page width, rounded to nearest. 141 / 284 is under
    // half and gives 0, while 142 is exactly half and gives 1.
    const std::pair<double, int> cases[] = { { 0, 0 }, { 141, 0 }, { 142, 1 }, { 284, 1 }, { 425, 1 }, { 426, 2 },
        { 568, 2 } };
    for (const auto& [offset, page] : cases)
        EXPECT_EQ(filterPageForOffset(offset, 284), page) << "offset " << offset;
}

TEST(VideoOverlayLayout, AStoredFilterOutsideTheTableReadsAsNone)
{
    // Any stored value outside 0 to 12 becomes 0, including negative and very large ones.
    const std::pair<std::int64_t, std::int32_t> cases[] = { { -1, 0 }, { 0, 0 }, { 1, 1 }, { 12, 12 }, { 13, 0 },
        { 1LL << 40, 0 } };
    for (const auto& [stored, filter] : cases)
        EXPECT_EQ(filterFromSetting(stored, 12), filter) << stored;
}

TEST(VideoOverlayLayout, ARetinaFrontCameraTradesNoFilterForTheMirror)
{
    struct Case {
        std::int32_t selected;
        double scale;
        bool front;
        std::int32_t recorded;
    };
    // Only a retina front camera swaps filters 0 and 7. Other filters, the back camera and scale 1
    // pass the selection through unchanged.
    const Case cases[] = {
        { 0, 2.0, true, 7 },
        { 7, 2.0, true, 0 },
        { 8, 2.0, true, 8 },
        { 3, 2.0, true, 3 },
        { 0, 2.0, false, 0 },
        { 7, 2.0, false, 7 },
        { 0, 1.0, true, 0 },
        { 7, 1.0, true, 7 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recordingFilter(c.selected, c.scale, c.front), c.recorded)
            << "filter " << c.selected << " scale " << c.scale << (c.front ? " front" : " back");
    }
}

TEST(VideoOverlayLayout, OnlyLandscapeKeepsItsOrientation)
{
    // Values 3 and 4 are kept, and every other value becomes 1.
    const std::pair<int, int> cases[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 3 }, { 4, 4 }, { 5, 1 }, { 6, 1 } };
    for (const auto& [device, recorded] : cases)
        EXPECT_EQ(recordingOrientation(device), recorded) << "device orientation " << device;
}
