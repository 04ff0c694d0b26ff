/*
 * Encodes a 24-bit millisecond count as a strip of 32 equal-width black or white cells and reads
 * it back from pixel data. draw fills the middle tenth of a four-byte-a-pixel buffer from cellsOf.
 * read turns each row into cell levels, thresholds them, and keeps a row only when its value
 * re-encodes to exactly the same cells, guard and check included. Rows that pass vote, and the
 * value read most often wins. cellLeft gives drawing and reading the same cell boundaries.
 */
#include "Platform/Media/TimeCode.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>

namespace platform {

namespace {

// Cells from left to right: a guard of white, black, white, black; 24 bits of the time, most
// significant first; 4 check bits. White is one.
constexpr int GuardCells = 4;
constexpr int TimeBits = 24;
constexpr int CheckBits = 4;
constexpr int Cells = GuardCells + TimeBits + CheckBits;
constexpr std::array<bool, GuardCells> Guard { true, false, true, false };

// The strip's rows, as parts of the picture's height: a tenth of it, around the middle.
constexpr double StripTop = 0.45;
constexpr double StripBottom = 0.55;

std::uint32_t checkOf(std::uint32_t value)
{
    // Only the low four bits survive and carries move only upward, so this is 9 plus the six
    // nibbles, modulo 16: for 0x123456, 9 + 21 = 30 gives 14.
    std::uint32_t check = 0x9;
    for (int shift = 0; shift < TimeBits; shift += 4)
        check += value >> shift;
    return check & 0xF;
}

std::array<bool, Cells> cellsOf(std::uint32_t value)
{
    std::array<bool, Cells> cells {};
    std::copy(Guard.begin(), Guard.end(), cells.begin());
    const std::uint32_t check = checkOf(value);
    for (int bit = 0; bit < TimeBits; ++bit)
        cells[GuardCells + bit] = (value >> (TimeBits - 1 - bit)) & 1;
    for (int bit = 0; bit < CheckBits; ++bit)
        cells[GuardCells + TimeBits + bit] = (check >> (CheckBits - 1 - bit)) & 1;
    return cells;
}

int cellLeft(int cell, int width)
{
    // Integer division spreads the rounding across cells, and the last boundary is exactly
    // `width`: at width 320 every cell is 10 pixels, at width 100 cells are 3 or 4 wide.
    return cell * width / Cells;
}

// The brightness of each cell along one row, each taken over the middle half of the cell so that
// blur across cell edges does not count.
std::optional<std::array<int, Cells>> cellLevels(const std::uint8_t* row, int width, int bytesPerPixel)
{
    std::array<int, Cells> levels {};
    const int channels = std::min(bytesPerPixel, 3);
    for (int cell = 0; cell < Cells; ++cell) {
        const int left = cellLeft(cell, width);
        const int cellWidth = cellLeft(cell + 1, width) - left;
        // For a 10-pixel cell this samples pixels 2 to 7 of it; `to` is at least one past `from`,
        // so a one-pixel cell still gets a sample.
        const int from = left + cellWidth / 4;
        const int to = std::max(from + 1, left + cellWidth - cellWidth / 4);
        int sum = 0;
        int count = 0;
        for (int x = from; x < to && x < width; ++x)
            for (int channel = 0; channel < channels; ++channel, ++count)
                sum += row[static_cast<std::size_t>(x) * bytesPerPixel + channel];
        // Only when the samples lie past the row's end; the row is then skipped instead of
        // dividing by zero.
        if (count == 0)
            return std::nullopt;
        levels[static_cast<std::size_t>(cell)] = sum / count;
    }
    return levels;
}

std::optional<std::uint32_t> readRow(const std::uint8_t* row, int width, int bytesPerPixel)
{
    auto levels = cellLevels(row, width, bytesPerPixel);
    if (!levels)
        return std::nullopt;
    const auto [darkest, brightest] = std::minmax_element(levels->begin(), levels->end());
    // Less than 64 levels between darkest and brightest cell means plain picture, not strip; the
    // midpoint then splits black from white whatever compression did to both.
    if (*brightest - *darkest < 64)
        return std::nullopt;
    const int threshold = (*brightest + *darkest) / 2;
    std::array<bool, Cells> cells {};
    for (int cell = 0; cell < Cells; ++cell)
        cells[static_cast<std::size_t>(cell)] = (*levels)[static_cast<std::size_t>(cell)] > threshold;
    std::uint32_t value = 0;
    for (int bit = 0; bit < TimeBits; ++bit)
        value = (value << 1) | (cells[static_cast<std::size_t>(GuardCells + bit)] ? 1 : 0);
    // One comparison checks the guard and the four check cells against the time bits read, so a
    // row passes only when all of them agree.
    if (cells != cellsOf(value))
        return std::nullopt;
    return value;
}

}

std::uint32_t TimeCode::millisecondsAt(Clock::TimePoint time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Since range divides 2^64, the unsigned cast keeps even a negative count consistent modulo
    // range.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(milliseconds) % range);
}

void TimeCode::draw(PixelBuffer& pixels, std::uint32_t milliseconds)
{
    const auto cells = cellsOf(milliseconds % range);
    const int width = pixels.width();
    // At height 480 the strip covers rows 216 to 263; a picture too short for a tenth still gets
    // one row.
    const int top = static_cast<int>(pixels.height() * StripTop);
    const int bottom = std::max(top + 1, static_cast<int>(pixels.height() * StripBottom));
    for (int y = top; y < bottom && y < pixels.height(); ++y) {
        std::uint8_t* row = pixels.row(y);
        for (int cell = 0; cell < Cells; ++cell) {
            const std::uint8_t level = cells[static_cast<std::size_t>(cell)] ? 255 : 0;
            for (int x = cellLeft(cell, width); x < cellLeft(cell + 1, width); ++x)
                std::fill_n(row + static_cast<std::size_t>(x) * 4, 3, level);
        }
    }
}

std::optional<std::uint32_t> TimeCode::read(
    const std::uint8_t* pixels, int width, int height, std::size_t bytesPerRow, int bytesPerPixel)
{
    // Below 32 pixels of width some cells would have no pixel of their own.
    if (!pixels || width < Cells || height <= 0 || bytesPerPixel <= 0)
        return std::nullopt;
    // Rows near the strip's edges may blur into the picture; the most common reading wins.
    std::map<std::uint32_t, int> votes;
    for (int y = 0; y < height; ++y)
        if (auto value = readRow(pixels + static_cast<std::size_t>(y) * bytesPerRow, width, bytesPerPixel))
            ++votes[*value];
    if (votes.empty())
        return std::nullopt;
    // max_element keeps the first of equal counts, and the map is in ascending order, so a tie
    // goes to the smaller value.
    return std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first;
}

}
