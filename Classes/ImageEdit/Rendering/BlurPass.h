#pragma once

#include "Platform/GL/GLES.h"

struct ImageTexture;
struct RenderTarget;

// A soft copy of the source: the mean of each pixel and four samples around it, 1.5 and 0.5
// texels away in a pinwheel, each weighing 0.2. The target is cleared first.
class BlurPass {
public:
    BlurPass(float radius, GLuint midGrey)
        : radius_(radius)
        , midGrey_(midGrey)
    {
    }

    void apply(const RenderTarget& target, const ImageTexture& source) const;

private:
    void drawSamples(const ImageTexture& source, float firstS, float firstT) const;

    float radius_ = 1.0f;
    GLuint midGrey_ = 0;
};
