#pragma once

struct ImageTexture;
struct RenderTarget;

// A grey copy of the source: at t = 1 every channel becomes 0.292 R + 0.588 G + 0.114 B. The
// target is cleared first.
class GreyPass {
public:
    explicit GreyPass(float t)
        : t_(t)
    {
    }

    void apply(const RenderTarget& target, const ImageTexture& source) const;

private:
    float t_ = 1.0f;
};
