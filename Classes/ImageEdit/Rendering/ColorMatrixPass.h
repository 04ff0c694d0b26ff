#pragma once

#include "Classes/ImageEdit/Rendering/ImageTexture.h"

#include <array>

struct _Effects;

// The last pass: every colour-matrix effect (filters, brightness, hue, tint, temperature) and the
// negative in one four-draw pass, each output channel drawn alone as a dot product of the input
// with its row of the matrix. Alpha is never written.
class ColorMatrixPass {
public:
    // Row-major 4 x 4; only the upper-left 3 x 3 part (rows: output R, G, B) takes part.
    using Matrix = std::array<float, 16>;

    static Matrix identity();
    // The product of the set effects' matrices, a pixel meeting the last factor first.
    static Matrix combinedMatrix(const _Effects& effects);
    // The combined matrix in the form the combiner reads: 0.25 w + 0.5 for each weight, so weights
    // from -2 to 2 survive the primary colour's clamp, and 1.0 in each row's fourth place.
    static Matrix buildColorMatrix(const _Effects& effects);

    ColorMatrixPass(const Matrix& encoded, bool negative, const Quad& quad)
        : encoded_(encoded)
        , negative_(negative)
        , quad_(quad)
    {
    }

    // Draws into the bound framebuffer with the transform already set.
    void apply(const ImageTexture& source) const;

private:
    Matrix encoded_;
    bool negative_ = false;
    Quad quad_;
};
