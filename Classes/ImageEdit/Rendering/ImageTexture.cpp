#include "Classes/ImageEdit/Rendering/ImageTexture.h"

void ImageTexture::setCoverage(float coveredS, float coveredT)
{
    s = coveredS;
    t = coveredT;
    fullquad = { { { 0, 0, 0, 0 }, { 1, 0, s, 0 }, { 0, 1, 0, t }, { 1, 1, s, t } } };
    flipquad = { { { 0, 0, 0, t }, { 1, 0, s, t }, { 0, 1, 0, 0 }, { 1, 1, s, 0 } } };
}
