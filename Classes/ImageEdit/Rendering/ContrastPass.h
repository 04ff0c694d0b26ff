#pragma once

struct ImageTexture;
struct RenderTarget;

// Moves every colour channel away from (t above 1) or towards (t below 1) the middle:
// t x (c - 0.5) + 0.5.
class ContrastPass {
public:
    explicit ContrastPass(float t)
        : t_(t)
    {
    }

    // The strength the pass takes for an effect value: below 1 it only halves the distance.
    static float strengthForValue(float value) { return value >= 1.0f ? value : 1.0f + (value - 1.0f) / 2.0f; }

    void apply(const RenderTarget& target, const ImageTexture& source) const;

private:
    float t_ = 1.0f;
};
