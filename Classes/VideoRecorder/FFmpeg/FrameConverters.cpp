#include "Classes/VideoRecorder/FFmpeg/FrameConverters.h"

#include <algorithm>
#include <cstring>

namespace {

// The conversions are plain loops over 16-bit samples; where the processor has wider vectors
// than the build assumes, a second copy of them uses those, picked once at load time. The picking
// runs before ThreadSanitizer's runtime has started, which then crashes the program as it loads,
// so a build under that sanitizer keeps the one copy.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define PELMO_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PELMO_WIDE_VECTORS
#endif
// The loops a converter calls are taken into each copy of it, so that they use its vectors.
#define PELMO_INTO_CALLER [[gnu::always_inline]] inline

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
        // (96r + 192g + 48b) >> 8, (80r + 160g + 40b) >> 8 and (64r + 128g + 32b) >> 8: the three
        // weigh the channels alike, so one 16-bit sum serves them all.
        const auto t = static_cast<std::int16_t>(2 * r + 4 * g + b);
        return { clamped(static_cast<std::int16_t>(3 * t) >> 4), clamped(static_cast<std::int16_t>(5 * t) >> 5),
            clamped(t >> 3) };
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

// The conversion coefficients share a power of two with the shift, taken out so that every
// product fits 16 bits: the vectoriser then works on eight or sixteen samples at a time instead
// of four. (64r + 128g + 24b) >> 8, (112b - 72g - 36r) >> 8 and (112r - 96g - 16b) >> 8 exactly.
constexpr std::int16_t luma(std::int16_t r, std::int16_t g, std::int16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::int16_t>(8 * r + 16 * g + 3 * b) >> 5) + 16;
}
constexpr std::int16_t chromaU(std::int16_t r, std::int16_t g, std::int16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::int16_t>(28 * b - 18 * g - 9 * r) >> 6) + 128;
}
constexpr std::int16_t chromaV(std::int16_t r, std::int16_t g, std::int16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::int16_t>(7 * r - 6 * g - b) >> 4) + 128;
}

// Byte offsets into the grab: the sample of frame pixel (x, y) reads source offset
// first.x[x] + first.y[y] and, when reducing, second.x[x] + second.y[y]. Both converters fit this
// form because a source column depends on one frame coordinate and a source row on the other.
struct SourceOffsets {
    std::vector<int> firstX, secondX, firstY, secondY;
    // Per block column and row: which of its two pixels lies first in the source. In copy mode
    // that pixel alone gives the block its colour.
    std::vector<std::uint8_t> leadX, leadY;
    // The lead of every block column when they all agree (0 or 1), else -1.
    int uniformLeadX = -1;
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

int uniformLead(const std::vector<std::uint8_t>& lead)
{
    if (lead.empty())
        return -1;
    return std::all_of(lead.begin(), lead.end(), [&](std::uint8_t l) { return l == lead[0]; }) ? lead[0] : -1;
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
    offsets.uniformLeadX = uniformLead(offsets.leadX);
    offsets.xStep = uniformStep(offsets.firstX, offsets.secondX);
    return offsets;
}

// Filtered samples of one frame row, one array per channel, so that the luma and chroma passes
// are plain loops over arrays. Every value fits 16 bits.
struct SampleRow {
    std::vector<std::int16_t> r, g, b;
};

// The source pixels of a strip of frame rows gathered side by side, for the walks that the
// vectoriser cannot follow: the first pixel of each sample and, when reducing, the second; row k
// of the strip starts at k * w.
struct GatheredRows {
    static constexpr int strip = 8;
    std::vector<std::uint32_t> first, second;
};

// Where the sources of a row's frame pixels lie: side by side (the upright converter without
// mirroring), or gathered first into GatheredRows from `xStep` bytes apart (the rotated one) or
// from wherever the tables say (the mirrors).
enum class Walk { Contiguous, Strided, Table };

// Gathers `count` frame rows from `y` on. The rotated walk reads one source column per frame row;
// taking the rows of a strip together reads each source row's few neighbouring pixels at once
// instead of a cache line per pixel.
template <bool Reduce, Walk W>
PELMO_INTO_CALLER void gatherStrip(
    const std::uint8_t* source, const SourceOffsets& o, int y, int count, int w, GatheredRows& rows)
{
    const std::uint8_t* firsts[GatheredRows::strip];
    const std::uint8_t* seconds[GatheredRows::strip];
    const std::ptrdiff_t start = W == Walk::Table ? 0 : o.firstX[0];
    const std::ptrdiff_t secondStart = W == Walk::Table ? 0 : o.secondX[0];
    for (int k = 0; k < count; ++k) {
        firsts[k] = source + o.firstY[y + k] + start;
        seconds[k] = source + o.secondY[y + k] + secondStart;
    }
    std::uint32_t* __restrict first = rows.first.data();
    std::uint32_t* __restrict second = rows.second.data();
    for (int x = 0; x < w; ++x) {
        const std::ptrdiff_t at = W == Walk::Table ? o.firstX[x] : std::ptrdiff_t { o.xStep } * x;
        const std::ptrdiff_t secondAt = W == Walk::Table ? o.secondX[x] : at;
        for (int k = 0; k < count; ++k) {
            std::memcpy(first + k * w + x, firsts[k] + at, 4);
            if constexpr (Reduce)
                std::memcpy(second + k * w + x, seconds[k] + secondAt, 4);
        }
    }
}

// `first` and `second` hold the pixels of the samples `Step` bytes apart.
template <int F, bool Reduce, int Step>
PELMO_INTO_CALLER void filterRow(
    const std::uint8_t* __restrict first, const std::uint8_t* __restrict second, int w, SampleRow& row)
{
    std::int16_t* __restrict r = row.r.data();
    std::int16_t* __restrict g = row.g.data();
    std::int16_t* __restrict b = row.b.data();
    for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = first + Step * x;
        const std::uint8_t* q = Reduce ? second + Step * x : p;
        const Rgb c = applyFilter<F>({ p[2] + q[2], p[1] + q[1], p[0] + q[0] });
        r[x] = static_cast<std::int16_t>(c.r);
        g[x] = static_cast<std::int16_t>(c.g);
        b[x] = static_cast<std::int16_t>(c.b);
    }
}

PELMO_INTO_CALLER void lumaRow(const SampleRow& row, int w, std::uint8_t* __restrict out)
{
    const std::int16_t* __restrict r = row.r.data();
    const std::int16_t* __restrict g = row.g.data();
    const std::int16_t* __restrict b = row.b.data();
    for (int x = 0; x < w; ++x)
        out[x] = static_cast<std::uint8_t>(luma(r[x], g[x], b[x]));
}

// `LeadX`: the lead of every block column (0 or 1), or -1 to look each one up; the vectoriser
// follows only a lead that is the same all along.
template <bool Reduce, int LeadX>
PELMO_INTO_CALLER void chromaRow(const SampleRow (&rows)[2], const SourceOffsets& o, int j, int w,
    std::uint8_t* __restrict u, std::uint8_t* __restrict v)
{
    const SampleRow& lead = rows[o.leadY[j]];
    const std::int16_t* __restrict leadR = lead.r.data();
    const std::int16_t* __restrict leadG = lead.g.data();
    const std::int16_t* __restrict leadB = lead.b.data();
    const std::int16_t* __restrict r0 = rows[0].r.data();
    const std::int16_t* __restrict g0 = rows[0].g.data();
    const std::int16_t* __restrict b0 = rows[0].b.data();
    const std::int16_t* __restrict r1 = rows[1].r.data();
    const std::int16_t* __restrict g1 = rows[1].g.data();
    const std::int16_t* __restrict b1 = rows[1].b.data();
    for (int i = 0; i < w / 2; ++i) {
        std::int16_t r, g, b;
        if constexpr (Reduce) {
            const int x = 2 * i;
            r = static_cast<std::int16_t>((r0[x] + r0[x + 1] + r1[x] + r1[x + 1]) >> 2);
            g = static_cast<std::int16_t>((g0[x] + g0[x + 1] + g1[x] + g1[x + 1]) >> 2);
            b = static_cast<std::int16_t>((b0[x] + b0[x + 1] + b1[x] + b1[x + 1]) >> 2);
        } else {
            const int x = 2 * i + (LeadX < 0 ? o.leadX[i] : LeadX);
            r = leadR[x];
            g = leadG[x];
            b = leadB[x];
        }
        u[i] = static_cast<std::uint8_t>(chromaU(r, g, b));
        v[i] = static_cast<std::uint8_t>(chromaV(r, g, b));
    }
}

template <bool Reduce>
PELMO_INTO_CALLER void chromaRow(
    const SampleRow (&rows)[2], const SourceOffsets& o, int j, int w, std::uint8_t* u, std::uint8_t* v)
{
    if (Reduce || o.uniformLeadX == 0)
        chromaRow<Reduce, 0>(rows, o, j, w, u, v);
    else if (o.uniformLeadX == 1)
        chromaRow<Reduce, 1>(rows, o, j, w, u, v);
    else
        chromaRow<Reduce, -1>(rows, o, j, w, u, v);
}

template <int F, bool Reduce>
PELMO_WIDE_VECTORS void convertBlocks(const std::uint8_t* source, const SourceOffsets& o, YuvPlanes out, int w, int h)
{
    // Reused between frames of a thread so that converting allocates nothing once warmed up.
    thread_local SampleRow rows[2];
    thread_local GatheredRows gathered;
    for (SampleRow& row : rows) {
        row.r.resize(w);
        row.g.resize(w);
        row.b.resize(w);
    }
    const Walk walk = o.xStep == (Reduce ? 8 : 4) ? Walk::Contiguous : o.xStep ? Walk::Strided : Walk::Table;
    if (walk != Walk::Contiguous) {
        gathered.first.resize(GatheredRows::strip * w);
        gathered.second.resize(GatheredRows::strip * w);
    }
    for (int j = 0; j < h / 2; ++j) {
        for (int dy = 0; dy < 2; ++dy) {
            const int y = 2 * j + dy;
            if (walk == Walk::Contiguous) {
                filterRow<F, Reduce, Reduce ? 8 : 4>(
                    source + o.firstY[y] + o.firstX[0], source + o.secondY[y] + o.secondX[0], w, rows[dy]);
            } else {
                const int k = y % GatheredRows::strip;
                if (k == 0) {
                    const int count = std::min(GatheredRows::strip, h - y);
                    if (walk == Walk::Strided)
                        gatherStrip<Reduce, Walk::Strided>(source, o, y, count, w, gathered);
                    else
                        gatherStrip<Reduce, Walk::Table>(source, o, y, count, w, gathered);
                }
                filterRow<F, Reduce, 4>(reinterpret_cast<const std::uint8_t*>(gathered.first.data() + k * w),
                    reinterpret_cast<const std::uint8_t*>(gathered.second.data() + k * w), w, rows[dy]);
            }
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
    // The converters read the whole region from the grab: one taken from a smaller screen than
    // the recording's geometry expects is dropped rather than read past its end.
    const std::size_t scale = geometry.doubleScaleScreen ? 2 : 1;
    const std::size_t regionBytes = 4 * scale * scale * static_cast<std::size_t>(geometry.regionWidth)
        * static_cast<std::size_t>(geometry.regionHeight);
    if (!grab || grab->size() < regionBytes)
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
