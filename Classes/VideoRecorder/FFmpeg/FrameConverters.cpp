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

constexpr int clamped(int value)
{
    return value > 254 ? 255 : value;
}

constexpr int greyLevel(int r, int g, int b)
{
    const int sum = r + g + b;
    return (sum >> 4) + (sum >> 2);
}

constexpr int boosted(int top, int a, int b)
{
    return std::min(255, top + std::min(top - a, top - b));
}

template <int F> Rgb applyFilter(Sums sums)
{
    const int r = sums.r >> 1;
    const int g = sums.g >> 1;
    const int b = sums.b >> 1;
    if constexpr (F == Grey) {
        const int v = clamped(greyLevel(r, g, b));
        return { v, v, v };
    } else if constexpr (F == Sepia) {
        return { clamped((96 * r + 192 * g + 48 * b) >> 8), clamped((80 * r + 160 * g + 40 * b) >> 8),
            clamped((64 * r + 128 * g + 32 * b) >> 8) };
    } else if constexpr (F == RedAccent) {
        if (r >= 2 * (g + b))
            return { r, g, b };
        const int v = greyLevel(r, g, b);
        return { v, v, v };
    } else if constexpr (F == SwapRedBlue) {
        return { b, g, r };
    } else if constexpr (F == SwapRedGreen) {
        return { g, r, b };
    } else if constexpr (F == Negative) {
        return { 255 - r, 255 - g, 255 - b };
    } else if constexpr (F == InvertedCyan) {
        const int luma = (r + 2 * g + b) >> 2;
        const int cyan = clamped(303 - luma);
        return { luma > 222 ? 0 : 223 - luma, cyan, cyan };
    } else if constexpr (F == Warm) {
        return { clamped((sums.r >> 3) + (sums.r >> 2) + 56), clamped((sums.g >> 3) + (sums.g >> 2) + 24),
            clamped((sums.b >> 2) + (sums.b >> 3)) };
    } else if constexpr (F == DominantBoost) {
        if (r > g && r > b)
            return { boosted(r, g, b), g, b };
        if (g > r && g > b)
            return { r, boosted(g, r, b), b };
        if (b > r && b > g)
            return { r, g, boosted(b, r, g) };
        return { r, g, b };
    } else if constexpr (F == WarmBright) {
        return { r < 224 ? r + 32 : 255, g < 224 ? g + 32 : 255, b > 32 ? b - 32 : 0 };
    } else {
        return { r, g, b };
    }
}

constexpr std::uint8_t luma(Rgb c)
{
    return static_cast<std::uint8_t>(((64 * c.r + 128 * c.g + 24 * c.b) >> 8) + 16);
}
constexpr std::uint8_t chromaU(Rgb c)
{
    return static_cast<std::uint8_t>(((112 * c.b - 72 * c.g - 36 * c.r) >> 8) + 128);
}
constexpr std::uint8_t chromaV(Rgb c)
{
    return static_cast<std::uint8_t>(((112 * c.r - 96 * c.g - 16 * c.b) >> 8) + 128);
}

// Byte offsets into the grab: the sample of frame pixel (x, y) reads source offset
// first.x[x] + first.y[y] and, when reducing, second.x[x] + second.y[y]. Both converters fit this
// form because a source column depends on one frame coordinate and a source row on the other.
struct SourceOffsets {
    std::vector<int> firstX, secondX, firstY, secondY;
    // Per block column and row: which of its two pixels lies first in the source. In copy mode
    // that pixel alone gives the block its colour.
    std::vector<std::uint8_t> leadX, leadY;
    // Bytes between the sources of neighbouring frame columns when that distance is the same all
    // along the row (and the second pixel keeps its distance from the first), else 0.
    int xStep = 0;
};

enum class Turn { Upright, Rotated };

// Source columns, in bytes, along the frame axis that walks them: upwards from the left edge, or
// (`fromRight`, the rotated converter) downwards from the region's far side.
void fillColumns(
    std::vector<int>& first, std::vector<int>& second, int length, bool reduce, bool doubleScale, int fromRight)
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
void fillRows(std::vector<int>& first, std::vector<int>& second, int length, bool reduce, bool doubleScale, int stride)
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

int uniformStep(const std::vector<int>& first, const std::vector<int>& second)
{
    if (first.size() < 2)
        return 0;
    const int step = first[1] - first[0];
    for (std::size_t i = 1; i < first.size(); ++i)
        if (first[i] - first[i - 1] != step || second[i] - first[i] != second[0] - first[0])
            return 0;
    return step;
}

const SourceOffsets& sourceOffsets(
    Turn turn, int regionWidth, int regionHeight, int frameWidth, int frameHeight, int filterIndex, bool doubleScale)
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
    offsets.xStep = uniformStep(offsets.firstX, offsets.secondX);
    return offsets;
}

// Filtered samples of one frame row, one array per channel, so that the luma and chroma passes
// are plain loops over arrays.
struct SampleRow {
    std::vector<int> r, g, b;
};

// Where the sources of a row's frame pixels lie: `Contiguous` bytes apart (the upright converter
// without mirroring, which lets the compiler vectorise the gather), `step` bytes apart (the rotated
// one), or wherever the tables say.
enum class Walk { Contiguous, Strided, Table };

template <int F, bool Reduce, Walk W>
void filterRow(const std::uint8_t* first, const std::uint8_t* second, const SourceOffsets& o, int w, SampleRow& row)
{
    constexpr int contiguousStep = Reduce ? 8 : 4;
    const std::ptrdiff_t step = W == Walk::Contiguous ? contiguousStep : o.xStep;
    int* __restrict r = row.r.data();
    int* __restrict g = row.g.data();
    int* __restrict b = row.b.data();
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = W == Walk::Table ? first + o.firstX[x] : first + step * x;
        const std::uint8_t* q = Reduce ? (W == Walk::Table ? second + o.secondX[x] : second + step * x) : p;
        const Rgb c = applyFilter<F>({ p[2] + q[2], p[1] + q[1], p[0] + q[0] });
        r[x] = c.r;
        g[x] = c.g;
        b[x] = c.b;
    }
}

void lumaRow(const SampleRow& row, int w, std::uint8_t* __restrict out)
{
    const int* __restrict r = row.r.data();
    const int* __restrict g = row.g.data();
    const int* __restrict b = row.b.data();
    for (int x = 0; x < w; ++x)
        out[x] = luma({ r[x], g[x], b[x] });
}

template <bool Reduce>
void chromaRow(const SampleRow (&rows)[2], const SourceOffsets& o, int j, int w, std::uint8_t* __restrict u,
    std::uint8_t* __restrict v)
{
    const SampleRow& lead = rows[o.leadY[j]];
    for (int i = 0; i < w / 2; ++i) {
        Rgb c;
        if constexpr (Reduce) {
            const int x = 2 * i;
            c = { (rows[0].r[x] + rows[0].r[x + 1] + rows[1].r[x] + rows[1].r[x + 1]) >> 2,
                (rows[0].g[x] + rows[0].g[x + 1] + rows[1].g[x] + rows[1].g[x + 1]) >> 2,
                (rows[0].b[x] + rows[0].b[x + 1] + rows[1].b[x] + rows[1].b[x + 1]) >> 2 };
        } else {
            const int x = 2 * i + o.leadX[i];
            c = { lead.r[x], lead.g[x], lead.b[x] };
        }
        u[i] = chromaU(c);
        v[i] = chromaV(c);
    }
}

template <int F, bool Reduce>
void convertBlocks(const std::uint8_t* source, const SourceOffsets& o, YuvPlanes out, int w, int h)
{
    // Reused between frames of a thread so that converting allocates nothing once warmed up.
    thread_local SampleRow rows[2];
    for (SampleRow& row : rows) {
        row.r.resize(w);
        row.g.resize(w);
        row.b.resize(w);
    }
    const Walk walk = o.xStep == (Reduce ? 8 : 4) ? Walk::Contiguous : o.xStep ? Walk::Strided : Walk::Table;
    for (int j = 0; j < h / 2; ++j) {
        for (int dy = 0; dy < 2; ++dy) {
            const int y = 2 * j + dy;
            const std::uint8_t* first = source + o.firstY[y];
            const std::uint8_t* second = source + o.secondY[y];
            if (walk == Walk::Contiguous)
                filterRow<F, Reduce, Walk::Contiguous>(first + o.firstX[0], second + o.secondX[0], o, w, rows[dy]);
            else if (walk == Walk::Strided)
                filterRow<F, Reduce, Walk::Strided>(first + o.firstX[0], second + o.secondX[0], o, w, rows[dy]);
            else
                filterRow<F, Reduce, Walk::Table>(first, second, o, w, rows[dy]);
            lumaRow(rows[dy], w, out.y + y * w);
        }
        chromaRow<Reduce>(rows, o, j, w, out.u + j * (w / 2), out.v + j * (w / 2));
    }
}

using BlockConverter = void (*)(const std::uint8_t*, const SourceOffsets&, YuvPlanes, int, int);

template <int... F>
constexpr std::array<BlockConverter, videoFilterCount> converters(bool reduce, std::integer_sequence<int, F...>)
{
    if (reduce)
        return { &convertBlocks<F, true>... };
    return { &convertBlocks<F, false>... };
}

int convertFrame(Turn turn, const std::uint8_t* source, int regionWidth, int regionHeight, YuvPlanes destination,
    int frameWidth, int frameHeight, int filterIndex, bool doubleScale)
{
    static constexpr auto copying = converters(false, std::make_integer_sequence<int, videoFilterCount>());
    static constexpr auto reducing = converters(true, std::make_integer_sequence<int, videoFilterCount>());
    const bool reduce = frameWidth * 2 == regionWidth && frameHeight * 2 == regionHeight;
    const int filter = filterIndex >= 0 && filterIndex < videoFilterCount ? filterIndex : None;
    const SourceOffsets& offsets = sourceOffsets(
        turn, regionWidth, regionHeight, frameWidth, frameHeight, filter, doubleScale);
    (reduce ? reducing : copying)[filter](source, offsets, destination, frameWidth, frameHeight);
    return 0;
}

template <int... F> Rgb filterSums(Sums sums, int filterIndex, std::integer_sequence<int, F...>)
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
    const YuvPlanes planes { destination, destination + lumaSize, destination + lumaSize * 5 / 4 };
    const auto convert = geometry.isRotated ? convertFrameRotated : convertFrameUpright;
    convert(grab->data(), geometry.regionWidth, geometry.regionHeight, planes, geometry.frameWidth,
        geometry.frameHeight, geometry.filterIndex, geometry.doubleScaleScreen);
}

std::array<std::uint8_t, 4> filterPixelToRGBA(std::uint32_t pixel, int filterIndex)
{
    const Sums sums { static_cast<int>((pixel >> 16) & 0xff) * 2, static_cast<int>((pixel >> 8) & 0xff) * 2,
        static_cast<int>(pixel & 0xff) * 2 };
    const Rgb c = filterSums(sums, filterIndex, std::make_integer_sequence<int, videoFilterCount>());
    return { static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b), 255 };
}
