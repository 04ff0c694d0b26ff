#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"

#include <algorithm>

namespace {

enum Filter {
    None,
    Grey,
    Sepia,
    RedAccent,
    SwapRedBlue,
    SwapRedGreen,
    Negative,
    Mirror,
    HalfMirror,
    InvertedCyan,
    Warm,
    DominantBoost,
    WarmBright,
};

struct Rgb {
    int r;
    int g;
    int b;
};

// Per-channel sums of the two pixels that make a sample; a copied pixel counts twice. The warm
// filter works on the sums, every other filter on their halves.
struct Sums {
    int r;
    int g;
    int b;
};

constexpr int clamped(int value) { return value > 254 ? 255 : value; }

constexpr int greyLevel(int r, int g, int b)
{
    const int sum = r + g + b;
    return (sum >> 4) + (sum >> 2);
}

constexpr int boosted(int top, int a, int b) { return std::min(255, top + std::min(top - a, top - b)); }

template <int F>
Rgb applyFilter(Sums sums)
{
    const int r = sums.r >> 1;
    const int g = sums.g >> 1;
    const int b = sums.b >> 1;
    if constexpr (F == Grey) {
        const int v = clamped(greyLevel(r, g, b));
        return {v, v, v};
    } else if constexpr (F == Sepia) {
        return {clamped((96 * r + 192 * g + 48 * b) >> 8), clamped((80 * r + 160 * g + 40 * b) >> 8),
                clamped((64 * r + 128 * g + 32 * b) >> 8)};
    } else if constexpr (F == RedAccent) {
        if (r >= 2 * (g + b))
            return {r, g, b};
        const int v = greyLevel(r, g, b);
        return {v, v, v};
    } else if constexpr (F == SwapRedBlue) {
        return {b, g, r};
    } else if constexpr (F == SwapRedGreen) {
        return {g, r, b};
    } else if constexpr (F == Negative) {
        return {255 - r, 255 - g, 255 - b};
    } else if constexpr (F == InvertedCyan) {
        const int luma = (r + 2 * g + b) >> 2;
        const int cyan = clamped(303 - luma);
        return {luma > 222 ? 0 : 223 - luma, cyan, cyan};
    } else if constexpr (F == Warm) {
        return {clamped((sums.r >> 3) + (sums.r >> 2) + 56), clamped((sums.g >> 3) + (sums.g >> 2) + 24),
                clamped((sums.b >> 2) + (sums.b >> 3))};
    } else if constexpr (F == DominantBoost) {
        if (r > g && r > b)
            return {boosted(r, g, b), g, b};
        if (g > r && g > b)
            return {r, boosted(g, r, b), b};
        if (b > r && b > g)
            return {r, g, boosted(b, r, g)};
        return {r, g, b};
    } else if constexpr (F == WarmBright) {
        return {r < 224 ? r + 32 : 255, g < 224 ? g + 32 : 255, b > 32 ? b - 32 : 0};
    } else {
        return {r, g, b};
    }
}

constexpr std::uint8_t luma(Rgb c) { return static_cast<std::uint8_t>(((64 * c.r + 128 * c.g + 24 * c.b) >> 8) + 16); }
constexpr std::uint8_t chromaU(Rgb c) { return static_cast<std::uint8_t>(((112 * c.b - 72 * c.g - 36 * c.r) >> 8) + 128); }
constexpr std::uint8_t chromaV(Rgb c) { return static_cast<std::uint8_t>(((112 * c.r - 96 * c.g - 16 * c.b) >> 8) + 128); }

// Byte offsets into the grab: the sample of frame pixel (x, y) reads source offset
// first.x[x] + first.y[y] and, when reducing, second.x[x] + second.y[y]. Both converters fit this
// form because a source column depends on one frame coordinate and a source row on the other.
struct SourceOffsets {
    std::vector<int> firstX, secondX, firstY, secondY;
    // Per block column and row: which of its two pixels lies first in the source. In copy mode
    // that pixel alone gives the block its colour.
    std::vector<std::uint8_t> leadX, leadY;
};

enum class Turn { Upright, Rotated };

// Source columns, in bytes, along the frame axis that walks them: upwards from the left edge, or
// (`fromRight`, the rotated converter) downwards from the region's far side.
void fillColumns(std::vector<int>& first, std::vector<int>& second, int length, bool reduce, bool doubleScale,
                 int fromRight)
{
    first.resize(length);
    second.resize(length);
    for (int i = 0; i < length; ++i) {
        int point = reduce ? 2 * i : i;
        if (fromRight)
            point = fromRight - (reduce ? 2 : 1) - point;
        const int pixel = doubleScale ? 2 * point : point;
        first[i] = 4 * pixel;
        second[i] = 4 * (pixel + (doubleScale ? 2 : 1));
    }
}

// Source rows, in bytes, along the frame axis that walks them. A double-scale copy reads the
// second of each pair of frame lines one pixel row below the first, not two.
void fillRows(std::vector<int>& first, std::vector<int>& second, int length, bool reduce, bool doubleScale,
              int stride)
{
    first.resize(length);
    second.resize(length);
    for (int i = 0; i < length; ++i) {
        int row = reduce ? 2 * i : i;
        if (doubleScale)
            row = reduce ? 2 * row : 2 * row - (i & 1);
        first[i] = row * stride;
        second[i] = (row + 1) * stride;
    }
}

void mirrorAxis(std::vector<int>& offsets, int filterIndex)
{
    const int length = static_cast<int>(offsets.size());
    if (filterIndex == Mirror)
        std::reverse(offsets.begin(), offsets.end());
    else if (filterIndex == HalfMirror)
        for (int x = length / 2; x < length; ++x)
            offsets[x] = offsets[length - 1 - x];
}

void fillLeads(std::vector<std::uint8_t>& lead, const std::vector<int>& offsets)
{
    lead.resize(offsets.size() / 2);
    for (std::size_t i = 0; i < lead.size(); ++i)
        lead[i] = offsets[2 * i + 1] < offsets[2 * i] ? 1 : 0;
}

const SourceOffsets& sourceOffsets(Turn turn, int regionWidth, int regionHeight, int frameWidth, int frameHeight,
                                   int filterIndex, bool doubleScale)
{
    // Reused between frames of a thread so that converting allocates nothing once warmed up.
    thread_local SourceOffsets offsets;
    const bool reduce = frameWidth * 2 == regionWidth && frameHeight * 2 == regionHeight;
    const int rowPoints = turn == Turn::Upright ? regionWidth : regionHeight;
    const int stride = 4 * (doubleScale ? 2 * rowPoints : rowPoints);
    if (turn == Turn::Upright) {
        fillColumns(offsets.firstX, offsets.secondX, frameWidth, reduce, doubleScale, 0);
        fillRows(offsets.firstY, offsets.secondY, frameHeight, reduce, doubleScale, stride);
    } else {
        fillRows(offsets.firstX, offsets.secondX, frameWidth, reduce, doubleScale, stride);
        fillColumns(offsets.firstY, offsets.secondY, frameHeight, reduce, doubleScale, regionHeight);
    }
    mirrorAxis(offsets.firstX, filterIndex);
    mirrorAxis(offsets.secondX, filterIndex);
    fillLeads(offsets.leadX, offsets.firstX);
    fillLeads(offsets.leadY, offsets.firstY);
    return offsets;
}

template <int F, bool Reduce>
void convertBlocks(const std::uint8_t* source, const SourceOffsets& o, YuvPlanes out, int w, int h)
{
    const int chromaWidth = w / 2;
    for (int j = 0; j < h / 2; ++j) {
        const int rows[2] = {2 * j, 2 * j + 1};
        std::uint8_t* lumaRows[2] = {out.y + rows[0] * w, out.y + rows[1] * w};
        for (int i = 0; i < chromaWidth; ++i) {
            const int columns[2] = {2 * i, 2 * i + 1};
            Rgb block[2][2];
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = columns[dx];
                    const int y = rows[dy];
                    const std::uint8_t* a = source + o.firstX[x] + o.firstY[y];
                    const std::uint8_t* b = Reduce ? source + o.secondX[x] + o.secondY[y] : a;
                    const Sums sums{a[2] + b[2], a[1] + b[1], a[0] + b[0]};
                    block[dy][dx] = applyFilter<F>(sums);
                    lumaRows[dy][x] = luma(block[dy][dx]);
                }
            }
            Rgb colour;
            if constexpr (Reduce) {
                colour = {(block[0][0].r + block[0][1].r + block[1][0].r + block[1][1].r) >> 2,
                          (block[0][0].g + block[0][1].g + block[1][0].g + block[1][1].g) >> 2,
                          (block[0][0].b + block[0][1].b + block[1][0].b + block[1][1].b) >> 2};
            } else {
                colour = block[o.leadY[j]][o.leadX[i]];
            }
            out.u[j * chromaWidth + i] = chromaU(colour);
            out.v[j * chromaWidth + i] = chromaV(colour);
        }
    }
}

using BlockConverter = void (*)(const std::uint8_t*, const SourceOffsets&, YuvPlanes, int, int);

template <int... F>
constexpr std::array<BlockConverter, kVideoFilterCount> converters(bool reduce, std::integer_sequence<int, F...>)
{
    if (reduce)
        return {&convertBlocks<F, true>...};
    return {&convertBlocks<F, false>...};
}

int convertFrame(Turn turn, const std::uint8_t* source, int regionWidth, int regionHeight, YuvPlanes destination,
                 int frameWidth, int frameHeight, int filterIndex, bool doubleScale)
{
    static constexpr auto copying = converters(false, std::make_integer_sequence<int, kVideoFilterCount>());
    static constexpr auto reducing = converters(true, std::make_integer_sequence<int, kVideoFilterCount>());
    const bool reduce = frameWidth * 2 == regionWidth && frameHeight * 2 == regionHeight;
    const int filter = filterIndex >= 0 && filterIndex < kVideoFilterCount ? filterIndex : None;
    const SourceOffsets& offsets =
        sourceOffsets(turn, regionWidth, regionHeight, frameWidth, frameHeight, filter, doubleScale);
    (reduce ? reducing : copying)[filter](source, offsets, destination, frameWidth, frameHeight);
    return 0;
}

template <int... F>
Rgb filterSums(Sums sums, int filterIndex, std::integer_sequence<int, F...>)
{
    Rgb result = applyFilter<None>(sums);
    ((filterIndex == F ? (result = applyFilter<F>(sums), 0) : 0), ...);
    return result;
}

} // namespace

int convertFrameUpright(const std::uint8_t* source, int regionWidth, int regionHeight, YuvPlanes destination,
                        int frameWidth, int frameHeight, int filterIndex, bool doubleScaleScreen)
{
    return convertFrame(Turn::Upright, source, regionWidth, regionHeight, destination, frameWidth, frameHeight,
                        filterIndex, doubleScaleScreen);
}

int convertFrameRotated(const std::uint8_t* source, int regionWidth, int regionHeight, YuvPlanes destination,
                        int frameWidth, int frameHeight, int filterIndex, bool doubleScaleScreen)
{
    return convertFrame(Turn::Rotated, source, regionWidth, regionHeight, destination, frameWidth, frameHeight,
                        filterIndex, doubleScaleScreen);
}

void convertQueuedFrame(const FrameGeometry& geometry, const ScreenGrab& grab, std::uint8_t* destination)
{
    if (!grab)
        return;
    const int lumaSize = geometry.frameWidth * geometry.frameHeight;
    const YuvPlanes planes{destination, destination + lumaSize, destination + lumaSize * 5 / 4};
    const auto convert = geometry.isRotated ? convertFrameRotated : convertFrameUpright;
    convert(grab->data(), geometry.regionWidth, geometry.regionHeight, planes, geometry.frameWidth,
            geometry.frameHeight, geometry.filterIndex, geometry.doubleScaleScreen);
}

std::array<std::uint8_t, 4> filterPixelToRGBA(std::uint32_t pixel, int filterIndex)
{
    const Sums sums{static_cast<int>((pixel >> 16) & 0xff) * 2, static_cast<int>((pixel >> 8) & 0xff) * 2,
                    static_cast<int>(pixel & 0xff) * 2};
    const Rgb c = filterSums(sums, filterIndex, std::make_integer_sequence<int, kVideoFilterCount>());
    return {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b), 255};
}
