#pragma once

#include "Platform/GL/GLES.h"

struct ImageTexture;
struct RenderTarget;

// Mixes the source with a copy of it that the blur or grey pass made: t x source + (1 - t) x
// copy. Below 1 the copy shows through (softer, or less colour); above 1 the difference is
// pushed further (sharper, or more colour), through the scratch target, and lands about 1/255
// high.
class MixPass {
public:
    MixPass(float t, const RenderTarget& copy, const RenderTarget& scratch, GLuint midGrey)
        : t_(t)
        , copy_(copy)
        , scratch_(scratch)
        , midGrey_(midGrey)
    {
    }

    void apply(const RenderTarget& target, const ImageTexture& source) const;

private:
    void blendTowardsCopy(const RenderTarget& target, const ImageTexture& source) const;
    void pushAwayFromCopy(const RenderTarget& target, const ImageTexture& source) const;

    float t_ = 1.0f;
    const RenderTarget& copy_;
    const RenderTarget& scratch_;
    GLuint midGrey_ = 0;
};
