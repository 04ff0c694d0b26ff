/*
 * Derives the quads an image is drawn with from the covered fraction of its texture. It also gives
 * the pixel extent of the picture plus its repeated edge.
 */
#include "Classes/ImageEdit/Rendering/ImageTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// The covered pixels of a side and the repeated edge after them, within the texture.
int withEdge(int side, float covered)
{
    // Example: side 512 with 0.625 covered gives 320 pixels, and the 2-pixel edge makes 322; with
    // 511 pixels the sum 513 is held to 512 by the min.
    const int pixels = static_cast<int>(std::lround(static_cast<float>(side) * covered));
    return std::min(side, pixels + (pixels < side ? ImageTexture::replicatedEdge : 0));
}

}

void ImageTexture::setCoverage(float coveredS, float coveredT)
{
    s = coveredS;
    t = coveredT;
    fullquad = { { { 0, 0, 0, 0 }, { 1, 0, s, 0 }, { 0, 1, 0, t }, { 1, 1, s, t } } };
    flipquad = { { { 0, 0, 0, t }, { 1, 0, s, t }, { 0, 1, 0, 0 }, { 1, 1, s, 0 } } };
    // A zero size would divide by zero, so the edge quad then falls back to the covered fraction.
    const float edgeS = width > 0 ? static_cast<float>(edgeWidth()) / static_cast<float>(width) : s;
    const float edgeT = height > 0 ? static_cast<float>(edgeHeight()) / static_cast<float>(height) : t;
    edgequad = { { { 0, 0, 0, 0 }, { 1, 0, edgeS, 0 }, { 0, 1, 0, edgeT }, { 1, 1, edgeS, edgeT } } };
}

int ImageTexture::edgeWidth() const
{
    return withEdge(width, s);
}

int ImageTexture::edgeHeight() const
{
    return withEdge(height, t);
}
