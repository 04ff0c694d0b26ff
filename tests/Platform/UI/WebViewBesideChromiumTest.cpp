/*
 * Draws each entry of `pages` twice, once in the platform web view and once in headless Chromium,
 * and compares the two 320 x 480 pictures through the page's checks. For each parameter the
 * fixture builds a window holding the web view at screen scale 1, and the test starts a
 * StandInService when the page is served. Chromium runs first through a shell command and must
 * give a picture of exactly the view's size. Then the web view loads the same HTML or address and
 * is rendered, and `compare` runs every check against both pictures, reading each with `pixelAt`
 * and the measuring helpers.
 */
#include "App/StandInService.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using platform::Rect;

// Pages of our own drawn by the web view and by headless Chromium into the same 320 x 480 pixels,
// compared where each page's look is decided (a colour at a point, how much of a border is drawn,
// where each line of text ends) rather than picture against picture, which fonts' smoothing alone
// would fail.
namespace {

// Channels of one pixel as `pixelAt` reads them, each taken from one byte.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

enum class Measure {
    // The colours at the area's origin agree.
    Colour,
    // The share of the area's pixels near `reference` agrees within 0.15.
    Coverage,
    // Each band of `lineHeight` rows with ink ends (its rightmost dark pixel) at the same x, give
    // or take 4 pixels, and the same bands have ink.
    LineEnds,
    // As LineEnds, leaving out the last line with ink, which need not reach the edge.
    LineEndsButLast,
    // The pixels farthest from `reference` in the area (a caption on its background) agree.
    Farthest,
};

// One comparison, named by `what` in failure output. `area` is in pixels of both pictures, and a
// Colour check reads only its origin. `reference` is read only by Coverage and Farthest, and
// `lineHeight` only by the two line measures.
struct Check {
    const char* what;
    Measure measure;
    Rect area;
    Rgb reference {};
    double lineHeight = 0;
};

struct Page {
    const char* name;
    std::string html;
    std::vector<Check> checks;
    // Chromium lays the page out in CSS pixels this many times the picture's, for a page whose
    // viewport asks for another width than the view's (desktop Chromium does not read viewports).
    double cssPixelsPerPixel = 1;
    // A page of the web stand-in, in place of `html`, that both load from it: one whose bytes and
    // Content-Type matter.
    const char* served = nullptr;
};

// What a failing case's name shows.
void PrintTo(const Page& page, std::ostream* out)
{
    *out << page.name;
}

// Both pictures must have this size: Chromium's window is derived from it, and the fixture's
// window and web view use it at scale 1.
constexpr int viewWidth = 320;
constexpr int viewHeight = 480;

// Clamps the point into the image, so an area running past an edge reads the edge pixel again; x =
// 325 on a 320-wide image reads column 319. Each pixel takes 4 bytes in its row, and the first
// three are used.
Rgb pixelAt(const platform::Image& image, int x, int y)
{
    x = std::clamp(x, 0, image.pixelWidth() - 1);
    y = std::clamp(y, 0, image.pixelHeight() - 1);
    const auto* p = image.pixels().row(y) + static_cast<std::ptrdiff_t>(x) * 4;
    return { p[0], p[1], p[2] };
}

// The largest single-channel difference, not a sum: (255, 0, 0) against (200, 30, 0) gives 55.
int distance(const Rgb& a, const Rgb& b)
{
    return std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
}

// Weights 3, 6 and 1 sum to 10, so this asks for a weighted brightness below 140. White gives
// 2550, mid grey (140, 140, 140) gives exactly 1400 and is not ink, and pure red gives 765 and is
// ink.
bool isInk(const Rgb& p)
{
    return p.r * 3 + p.g * 6 + p.b < 1400;
}

// Share of the area's pixels within 79 of `colour` on every channel; the area's edges are
// truncated to whole pixels.
double coverage(const platform::Image& image, const Rect& area, const Rgb& colour)
{
    int near = 0, all = 0;
    for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
        for (int x = int(area.minX()); x < int(area.maxX()); ++x, ++all)
            near += distance(pixelAt(image, x, y), colour) < 80;
    }
    // An area with no pixels gives 0 rather than dividing by zero.
    return all ? double(near) / all : 0;
}

// The rightmost inked column of each band, or -1 for a band without ink.
std::vector<int> lineEnds(const platform::Image& image, const Rect& area, double lineHeight)
{
    std::vector<int> ends;
    // The half pixel lets a last band end just past the area's bottom. For the text pages' area
    // from 8 to 408 with bands of 20, the tops run 8, 28, …, 388, which makes 20 bands.
    for (double top = area.minY(); top + lineHeight <= area.maxY() + 0.5; top += lineHeight) {
        int end = -1;
        // Rows from the band's truncated top up to its truncated bottom, exclusive, so fractional
        // heights never read a row twice.
        for (int y = int(top); y < int(top + lineHeight); ++y) {
            for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
                if (isInk(pixelAt(image, x, y)))
                    end = std::max(end, x);
            }
        }
        ends.push_back(end);
    }
    return ends;
}

// Starts at `from` itself, so an area all of that colour returns `from`. A later pixel replaces
// the found one only when strictly farther, so the first of equals in row order is kept.
Rgb farthest(const platform::Image& image, const Rect& area, const Rgb& from)
{
    Rgb found = from;
    for (int y = int(area.minY()); y < int(area.maxY()); ++y) {
        for (int x = int(area.minX()); x < int(area.maxX()); ++x) {
            const Rgb p = pixelAt(image, x, y);
            if (distance(p, from) > distance(found, from))
                found = p;
        }
    }
    return found;
}

std::string describe(const Rgb& p)
{
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// Each measure checks with its own tolerance, and SCOPED_TRACE puts the check's name on every
// failure below.
void compare(const Check& check, const platform::Image& ours, const platform::Image& chromium)
{
    SCOPED_TRACE(check.what);
    const Rect& area = check.area;
    switch (check.measure) {
    case Measure::Colour: {
        // Only the area's origin pixel is read in each picture, and they may differ by 40 on any
        // channel.
        const Rgb a = pixelAt(ours, int(area.minX()), int(area.minY()));
        const Rgb b = pixelAt(chromium, int(area.minX()), int(area.minY()));
        EXPECT_LE(distance(a, b), 40) << "ours " << describe(a) << ", Chromium's " << describe(b);
        break;
    }
    case Measure::Coverage:
        // The two shares of pixels near `reference` may differ by 0.15 as fractions, not by pixel
        // counts.
        EXPECT_NEAR(coverage(ours, area, check.reference), coverage(chromium, area, check.reference), 0.15);
        break;
    case Measure::LineEnds:
    case Measure::LineEndsButLast: {
        auto a = lineEnds(ours, area, check.lineHeight);
        auto b = lineEnds(chromium, area, check.lineHeight);
        // Only Chromium's last inked band decides what is cut. For b = {300, 305, -1, 120, -1} the
        // search stops at 120, `b.rend() - last` is 4, and b keeps {300, 305, -1}; our list is
        // then cut to the same length. When Chromium has no ink at all, both are left whole.
        if (check.measure == Measure::LineEndsButLast) {
            const auto last = std::find_if(b.rbegin(), b.rend(), [](int end) { return end >= 0; });
            if (last != b.rend())
                b.resize(static_cast<std::size_t>(b.rend() - last) - 1);
            a.resize(b.size());
        }
        // ASSERT leaves `compare` at once, so the loop never indexes past either list.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t line = 0; line < a.size(); ++line) {
            SCOPED_TRACE("line " + std::to_string(line + 1));
            // Both pictures must agree on which bands have ink; end columns are compared only
            // where both do, within 4 pixels.
            EXPECT_EQ(a[line] < 0, b[line] < 0);
            if (a[line] >= 0 && b[line] >= 0) {
                EXPECT_NEAR(a[line], b[line], 4);
            }
        }
        break;
    }
    case Measure::Farthest: {
        const Rgb a = farthest(ours, area, check.reference);
        const Rgb b = farthest(chromium, area, check.reference);
        // Wider tolerance than Colour, since the farthest pixel of a caption depends on how its
        // glyphs are smoothed.
        EXPECT_LE(distance(a, b), 60) << "ours " << describe(a) << ", Chromium's " << describe(b);
        break;
    }
    }
}

// Long enough to wrap into many lines at a width of 304 pixels, so the text pages test where each
// line breaks.
const char* const paragraph
    = "When the light is low and the room is quiet, a steady hand and a little patience make the "
      "difference between a blurred memory and a picture worth keeping. Hold the camera close to "
      "your body, breathe out slowly, and press the shutter gently rather than stabbing at it; the "
      "timer helps too, and so does a wall, a table or a friendly shoulder to lean against while "
      "the exposure runs its course.";

// The paragraph sits at (8, 8) with 20-pixel lines, which matches the text checks' area from (8,
// 8) and their band height of 20. A band then holds exactly one line.
std::string textPage(const std::string& align)
{
    return "<html><body style='margin:0'><p style='position:absolute; left:8px; top:8px; width:304px; margin:0; "
           "font-family:sans-serif; font-size:16px; line-height:20px; text-align:"
        + align + "'>" + paragraph + "</p></body></html>";
}

// Areas are {x, y, width, height} in picture pixels. A page whose viewport is 640 wide sets
// cssPixelsPerPixel to 2, and served pages leave `html` empty and name their path last.
const Page pages[] = {
    { "TableCellsHoldTheirPaddingAndBorders",
        "<html><body style='margin:0'><table style='border-collapse:separate; border-spacing:0'><tr>"
        "<td style='width:100px; padding:3px; border:1px solid #000000; background:#ff0000'>"
        "<div style='height:40px'></div></td>"
        "<td style='width:180px; padding:3px; border:1px solid #000000; background:#0000ff'>"
        "<div style='height:40px'></div></td></tr></table></body></html>",
        {
            { "the first column's right part", Measure::Colour, { 100, 24, 1, 1 } },
            { "the second column", Measure::Colour, { 200, 24, 1, 1 } },
            { "the second column's right part", Measure::Colour, { 280, 24, 1, 1 } },
            { "beside the table", Measure::Colour, { 304, 24, 1, 1 } },
            { "the row's bottom", Measure::Colour, { 50, 44, 1, 1 } },
            { "below the row", Measure::Colour, { 50, 52, 1, 1 } },
        } },
    { "RoundedBordersFollowTheirCorners",
        "<html><body style='margin:0'>"
        "<div style='position:absolute; left:10px; top:10px; width:100px; height:60px; border:6px solid #0000ff; "
        "border-radius:20px; background:#ffff00'></div>"
        "<div style='position:absolute; left:10px; top:100px; width:100px; height:60px; border:10px solid; "
        "border-color:#ff0000 #00ff00 #0000ff #000000; border-radius:30px 10px'></div></body></html>",
        {
            { "outside the round corner", Measure::Colour, { 12, 12, 1, 1 } },
            { "the border inside the round corner", Measure::Colour, { 18, 18, 1, 1 } },
            { "the background inside the border", Measure::Colour, { 30, 30, 1, 1 } },
            { "the top side", Measure::Colour, { 60, 12, 1, 1 } },
            { "a red top", Measure::Colour, { 60, 104, 1, 1 } },
            { "a green right side", Measure::Colour, { 126, 140, 1, 1 } },
            { "a blue bottom", Measure::Colour, { 60, 176, 1, 1 } },
            { "a black left side", Measure::Colour, { 14, 140, 1, 1 } },
            { "outside the wide round corner", Measure::Colour, { 13, 103, 1, 1 } },
        } },
    { "DottedAndDashedBordersLeaveGaps",
        "<html><body style='margin:0'>"
        "<div style='position:absolute; left:20px; top:20px; width:200px; height:40px; border:6px dotted #ff0000'>"
        "</div><div style='position:absolute; left:20px; top:100px; width:200px; height:40px; "
        "border:6px dashed #008000'></div></body></html>",
        {
            { "the dotted top", Measure::Coverage, { 20, 23, 212, 1 }, { 255, 0, 0 } },
            { "the dotted left side", Measure::Coverage, { 23, 20, 1, 52 }, { 255, 0, 0 } },
            { "the dashed top", Measure::Coverage, { 20, 103, 212, 1 }, { 0, 128, 0 } },
            { "the dashed corner", Measure::Colour, { 22, 102, 1, 1 } },
            { "inside the dotted box", Measure::Colour, { 100, 40, 1, 1 } },
        } },
    { "JustifiedLinesReachTheRightEdge", textPage("justify"),
        { { "the lines", Measure::LineEndsButLast, { 8, 8, 312, 400 }, {}, 20 } } },
    { "ALongParagraphBreaksAtTheSameWords", textPage("left"),
        { { "the lines", Measure::LineEnds, { 8, 8, 312, 400 }, {}, 20 } } },
    { "TextTransformMapsEveryLetter",
        "<html><body style='margin:0'><p style='position:absolute; left:8px; top:8px; margin:0; "
        "font-family:sans-serif; font-size:16px; line-height:20px'>"
        "<span style='text-transform:uppercase'>straße façade ελληνικά</span><br>"
        "<span style='text-transform:capitalize'>élan ßeta ǆungla</span><br>"
        "<span style='text-transform:lowercase'>ΟΔΟΣ ÉCOLE</span></p></body></html>",
        { { "the lines", Measure::LineEnds, { 8, 8, 312, 60 }, {}, 20 } } },
    { "FieldsAndButtonsTakeThePagesStyle",
        "<html><body style='margin:0; font-family:sans-serif'>"
        "<input value='Hello' style='position:absolute; left:10px; top:10px; width:200px; height:30px; "
        "padding:4px; border:2px solid #c00000; background:#ffffe0; font-size:20px; color:#000080; margin:0'>"
        "<input type='submit' value='Send' style='position:absolute; left:10px; top:70px; background:#20a060; "
        "color:#ffffff; font-weight:bold; font-size:16px; border:none; padding:8px 16px; margin:0'>"
        "<input type='checkbox' checked style='position:absolute; left:10px; top:130px; width:20px; "
        "height:20px; margin:0'></body></html>",
        {
            { "the field's border", Measure::Colour, { 11, 30, 1, 1 } },
            { "the field's background above its text", Measure::Colour, { 40, 17, 1, 1 } },
            { "the field's text colour", Measure::Farthest, { 16, 16, 200, 30 }, { 255, 255, 224 } },
            { "the field's text size", Measure::LineEnds, { 16, 16, 200, 30 }, {}, 30 },
            { "the button's background", Measure::Colour, { 13, 73, 1, 1 } },
            { "the button's caption", Measure::Coverage, { 12, 72, 56, 30 }, { 255, 255, 255 } },
            { "the checked box", Measure::Colour, { 13, 133, 1, 1 } },
        } },
    { "ButtonsKeepThePagesRoundedCorners",
        "<html><body style='margin:0; font-family:sans-serif'>"
        "<input type='submit' value='Go' style='position:absolute; left:10px; top:10px; width:120px; height:40px; "
        "box-sizing:border-box; padding:0; margin:0; border:3px solid #000000; border-radius:12px; "
        "background:#c02020; color:#ffff00; font-size:18px'>"
        "<button style='position:absolute; left:10px; top:70px; width:120px; height:40px; box-sizing:border-box; "
        "padding:0; margin:0; border:3px solid #000000; border-radius:12px; background:#c02020; color:#ffff00; "
        "font-size:18px'>Go</button></body></html>",
        {
            { "outside the input's round corner", Measure::Colour, { 11, 11, 1, 1 } },
            { "the input's side", Measure::Colour, { 11, 30, 1, 1 } },
            { "the input's background", Measure::Colour, { 30, 16, 1, 1 } },
            { "outside the button's round corner", Measure::Colour, { 128, 72, 1, 1 } },
            { "the button's side", Measure::Colour, { 128, 90, 1, 1 } },
            { "the button's background", Measure::Colour, { 30, 76, 1, 1 } },
        } },
    { "ButtonsAndMenusAreAsLargeAsTheirWidthAndHeight",
        "<html><body style='margin:0; font-family:sans-serif'>"
        "<input type='submit' value='Go' style='position:absolute; left:10px; top:10px; width:120px; height:40px; "
        "padding:6px 12px; margin:0; border:4px solid #000000; background:#c02020; color:#ffff00; font-size:16px'>"
        "<button style='position:absolute; left:10px; top:70px; width:120px; height:40px; padding:6px 12px; "
        "margin:0; border:4px solid #000000; background:#c02020; color:#ffff00; font-size:16px'>Go</button>"
        "<select style='position:absolute; left:10px; top:130px; width:120px; height:40px; padding:6px 12px; "
        "margin:0; border:4px solid #000000; background:#c02020; color:#ffff00; font-size:16px'>"
        "<option>One</option></select></body></html>",
        {
            { "the input's right side", Measure::Colour, { 128, 30, 1, 1 } },
            { "right of the input", Measure::Colour, { 140, 30, 1, 1 } },
            { "the input's bottom", Measure::Colour, { 70, 48, 1, 1 } },
            { "below the input", Measure::Colour, { 70, 56, 1, 1 } },
            { "the button's right side", Measure::Colour, { 128, 90, 1, 1 } },
            { "right of the button", Measure::Colour, { 140, 90, 1, 1 } },
            { "the button's bottom", Measure::Colour, { 70, 108, 1, 1 } },
            { "below the button", Measure::Colour, { 70, 116, 1, 1 } },
            { "the menu's bottom", Measure::Colour, { 40, 168, 1, 1 } },
            { "below the menu", Measure::Colour, { 40, 176, 1, 1 } },
            { "right of the menu", Measure::Colour, { 140, 150, 1, 1 } },
        } },
    { "AButtonsContentSitsInItsMiddle",
        "<html><body style='margin:0; font-family:sans-serif'>"
        "<button style='position:absolute; left:10px; top:10px; width:200px; height:100px; padding:0; margin:0; "
        "border:2px solid #000000; background:#ffffff; color:#000000; font-size:20px'>Go</button></body></html>",
        {
            { "nothing at the top left", Measure::Farthest, { 14, 14, 70, 30 }, { 255, 255, 255 } },
            { "nothing at the left of the middle", Measure::Farthest, { 14, 45, 70, 30 }, { 255, 255, 255 } },
            { "nothing at the top of the middle", Measure::Farthest, { 80, 14, 60, 26 }, { 255, 255, 255 } },
            { "the content in the middle", Measure::Farthest, { 90, 45, 40, 30 }, { 255, 255, 255 } },
        } },
    { "AViewportPageIsScaledToTheView",
        "<html><head><meta name='viewport' content='width=640'></head><body style='margin:0'>"
        "<div style='width:640px; height:100px; background:#ff0000'>"
        "<div style='width:320px; height:100px; background:#0000ff'></div></div>"
        "<div style='width:200px; height:100px; margin-left:400px; background:#00ff00'></div></body></html>",
        {
            { "the left half", Measure::Colour, { 80, 25, 1, 1 } },
            { "the right half", Measure::Colour, { 240, 25, 1, 1 } },
            { "the green block", Measure::Colour, { 250, 75, 1, 1 } },
            { "left of the green block", Measure::Colour, { 150, 75, 1, 1 } },
            { "below the page", Measure::Colour, { 160, 150, 1, 1 } },
        },
        2 },
    // Tables styled by HTML's old attributes alone, as product pages written years ago are.
    { "OldTableAttributesStyleTheirTables",
        "<html><body style='margin:0; font-family:sans-serif; font-size:16px'>"
        "<table border=2 width=100% cellspacing=4 cellpadding=6 bgcolor=#ffffc0>"
        "<tr><td width=30% bgcolor=#ff8080 align=right valign=bottom>a</td><td height=60>b</td><td nowrap>c d</td></tr>"
        "<tr height=40 bgcolor=#c0c0ff><td align=center valign=top>x</td><td>y</td><td>z</td></tr></table>"
        "<table border=1 cellspacing=0 cellpadding=0 style='margin-top:10px'><tr>"
        "<td width=100 height=30 bgcolor=#80ff80></td><td width=50 bgcolor=#8080ff></td></tr></table>"
        "<table width=200 align=right border=0 bgcolor=#ff0000><tr><td height=20></td></tr></table></body></html>",
        {
            { "the table's lit outset side", Measure::Colour, { 1, 40, 1, 1 } },
            { "the table's shaded outset side", Measure::Colour, { 318, 40, 1, 1 } },
            { "a cell's shaded inset top", Measure::Colour, { 50, 6, 1, 1 } },
            { "a cell's lit inset bottom", Measure::Colour, { 50, 79, 1, 1 } },
            { "the first column's share of the width", Measure::Colour, { 93, 40, 1, 1 } },
            { "the spacing after the first column", Measure::Colour, { 98, 40, 1, 1 } },
            { "the last column reaching the table's edge", Measure::Colour, { 313, 40, 1, 1 } },
            { "the first row's height", Measure::Colour, { 50, 76, 1, 1 } },
            { "the spacing between the rows", Measure::Colour, { 50, 82, 1, 1 } },
            { "the second row's colour and height", Measure::Colour, { 50, 120, 1, 1 } },
            { "below the first table", Measure::Colour, { 50, 132, 1, 1 } },
            { "a cell's width and height", Measure::Colour, { 95, 168, 1, 1 } },
            { "the next cell", Measure::Colour, { 130, 150, 1, 1 } },
            { "after the cells", Measure::Colour, { 165, 150, 1, 1 } },
            { "the table to the right", Measure::Colour, { 300, 185, 1, 1 } },
            { "left of the table to the right", Measure::Colour, { 100, 185, 1, 1 } },
            { "nothing at the top of the bottom-aligned cell", Measure::Farthest, { 10, 10, 80, 30 },
                { 255, 128, 128 } },
            { "the right- and bottom-aligned letter", Measure::Farthest, { 70, 52, 24, 26 }, { 255, 128, 128 } },
            { "the centred, top-aligned letter", Measure::Farthest, { 40, 86, 20, 18 }, { 192, 192, 255 } },
            { "nothing at the left of the centred cell", Measure::Farthest, { 8, 86, 26, 36 }, { 192, 192, 255 } },
            { "the outset top, lit all along", Measure::Coverage, { 0, 0, 320, 2 }, { 168, 168, 168 } },
        } },
    // Accented letters, then the quotes, dashes and signs of windows-1252's bytes 0x80 to 0x9F:
    // read in another character set, each line ends elsewhere.
    { "ALatin1PageReadsAsChromiumReadsIt", "", { { "the lines", Measure::LineEnds, { 8, 8, 312, 80 }, {}, 20 } }, 1,
        "/charset/latin1" },
    { "AUTF16PageReadsAsChromiumReadsIt", "", { { "the lines", Measure::LineEnds, { 8, 8, 312, 80 }, {}, 20 } }, 1,
        "/charset/utf16" },
};

// gtest builds a new fixture for each page, so every page gets a fresh window, scratch folder and
// Chromium profile.
class WebViewBesideChromiumTest : public testing::TestWithParam<Page> {
protected:
    WebViewBesideChromiumTest()
    {
        // Resetting the application here and in the destructor keeps one page's windows and state
        // out of the next page's run.
        platform::Application::reset();
        // Scale 1 makes our picture's pixels the view's points, so it matches Chromium's 320 x 480
        // screenshot pixel for pixel.
        platform::Device::current().setScreenScale(1);
        window_ = platform::Window::create({ 0, 0, viewWidth, viewHeight });
        window_->makeKeyAndVisible();
        webView_ = platform::WebView::create({ 0, 0, viewWidth, viewHeight });
        window_->addSubview(webView_);
    }

    ~WebViewBesideChromiumTest() override { platform::Application::reset(); }

    // The page's HTML, or its address at the stand-in when it is served.
    std::optional<platform::Image> ours(const Page& page, const std::string& html)
    {
        // A served page loads from `pages_`, so the test must start the service before calling
        // this.
        if (page.served)
            webView_->loadRequest(platform::URLRequest(*platform::URL::parse(pages_->address() + page.served)));
        else
            webView_->loadHTMLStringBaseURL(html, *platform::URL::parse("http://127.0.0.1/page.html"));
        // If loading has not ended within 30, no picture is returned and the test's ASSERT reports
        // it.
        if (!pelmo::test::runMainUntil([&] { return !webView_->isLoading(); }, 30))
            return std::nullopt;
        // Lays the page out before rendering, so the compositor draws the finished layout rather
        // than an earlier one.
        webView_->layoutIfNeeded();
        return platform::Compositor::renderView(*window_, 1);
    }

    // One headless Chromium for the page, in a profile of its own.
    std::optional<platform::Image> chromiums(const Page& page, const std::string& html)
    {
        // `pages_` is null for pages that are not served, and such a page takes the file address
        // set below instead.
        std::string address = pages_ ? pages_->address() + page.served : std::string();
        if (!page.served) {
            // The HTML goes to a scratch file so that Chromium reads the same bytes the web view
            // was given.
            const auto file = scratch_ / "page.html";
            std::ofstream(file) << html;
            address = "file://" + file.string();
        }
        const double cssPixelsPerPixel = page.cssPixelsPerPixel;
        const auto shot = scratch_ / "chromium.png";
        // Chromium's window is sized in CSS pixels, and the device scale of 1/cssPixelsPerPixel
        // brings the screenshot back to the view's size. With 2, the window is 640 x 960, the
        // scale is 0.5, and the picture is 320 x 480.
        const std::string size = std::to_string(int(viewWidth * cssPixelsPerPixel)) + ","
            + std::to_string(int(viewHeight * cssPixelsPerPixel));
        // `timeout` stops a Chromium that hangs after 120 seconds, and the profile in the scratch
        // folder keeps runs apart. Output is discarded, so a failure shows only as a missing
        // picture.
        const std::string command = "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic "
                                    "--no-first-run --disable-background-networking --disable-component-update "
                                    "--disable-sync --hide-scrollbars --user-data-dir="
            + (scratch_ / "profile").string() + " --window-size=" + size
            + " --force-device-scale-factor=" + std::to_string(1 / cssPixelsPerPixel) + " --screenshot=" + shot.string()
            + " " + address + " >/dev/null 2>&1";
        // A failed command gives no picture; `fromFile` decides whether the screenshot left behind
        // can be read.
        if (!pelmo::test::runProgram({ "/bin/sh", "-c", command }))
            return std::nullopt;
        return platform::Image::fromFile(shot);
    }

    TestHome home_;
    pelmo::test::ScratchFolder scratch_;
    std::unique_ptr<StandInService> pages_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::WebView> webView_;
};

TEST_P(WebViewBesideChromiumTest, DrawsThePageAsChromiumDoes)
{
    const Page& page = GetParam();
    // Standards mode and UTF-8 for Chromium, which reads a file without either in quirks and Latin-1.
    const std::string html = "<!DOCTYPE html><meta charset='utf-8'>" + page.html;
    // Started before either rendering, since both load served pages from it.
    if (page.served) {
        pages_ = StandInService::start("web-standin.py");
        ASSERT_TRUE(pages_);
    }
    // Chromium draws first, and its size is checked before anything is compared, because `compare`
    // reads both pictures at the same coordinates.
    auto chromium = chromiums(page, html);
    ASSERT_TRUE(chromium) << "headless Chromium drew nothing";
    ASSERT_EQ(chromium->pixelWidth(), viewWidth);
    ASSERT_EQ(chromium->pixelHeight(), viewHeight);
    auto image = ours(page, html);
    ASSERT_TRUE(image);
    // When this variable names a folder, both pictures of every page are written there as
    // `<page>-ours.png` and `<page>-chromium.png` for inspection.
    if (const char* keep = std::getenv("PELMO_KEEP_SCREENSHOTS")) {
        const std::string stem = std::string(keep) + "/" + page.name;
        pelmo::test::writeFileBytes(stem + "-ours.png", image->pngData());
        pelmo::test::writeFileBytes(stem + "-chromium.png", chromium->pngData());
    }
    // Failures within the checks are EXPECTs, so every check of the page runs and reports even
    // after one fails.
    for (const auto& check : page.checks)
        compare(check, *image, *chromium);
}

// Each case's name is the page's `name`, so names must be unique and usable as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Pages, WebViewBesideChromiumTest, testing::ValuesIn(pages),
    [](const testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

}
