/*
 * Builds one colour matrix from the effects that are set and draws it with fixed-function texture
 * combiners. combined3 multiplies 3 x 3 factors for brightness, hue, the preset filters, tint and
 * temperature, and combinedMatrix places the result in a 4 x 4 array. buildColorMatrix encodes
 * each weight into the 0 to 1 range a primary colour can carry. apply then draws each output
 * channel as the combiners' dot product of the pixel with that channel's encoded row.
 */
#include "Classes/ImageEdit/Rendering/ColorMatrixPass.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/Model/_Effects.h"

#include <cmath>
#include <numbers>

using namespace Combiner;

namespace {

using Matrix = ColorMatrixPass::Matrix;
using Matrix3 = std::array<std::array<float, 3>, 3>;

// Positions in the effects' bEffectsList and fEffectsValue.
constexpr int brightness = 7;
constexpr int hue = 9;
constexpr int tint = 12;
constexpr int temperature = 13;
// Filters are multiplied in this order, so with several on, the pixel meets filter 5 first and
// filter 0 last.
constexpr std::array filterOrder { 0, 1, 3, 4, 6, 5 };

// Every index other than 0, 1, 3, 4 and 6 gets the last matrix, and only 5 reaches it through
// filterOrder. Filter 0's entries are all 0.33, so each output channel becomes about the mean of
// the input channels.
constexpr Matrix3 filterMatrix(int filter)
{
    switch (filter) {
    case 0:
        return { { { 0.33f, 0.33f, 0.33f }, { 0.33f, 0.33f, 0.33f }, { 0.33f, 0.33f, 0.33f } } };
    case 1:
        return { { { 0.293f, 0.669f, 0.089f }, { 0.249f, 0.586f, 0.068f }, { 0.172f, 0.434f, 0.031f } } };
    case 3:
        return { { { 0.5f, 0.27f, 0.089f }, { 0.15f, 0.59f, 0.07f }, { 0.12f, 0.24f, 0.36f } } };
    case 4:
        return { { { 0.6f, 0.26f, 0.37f }, { 0.1f, 0.2f, 0.3f }, { 0, 0, 0 } } };
    case 6:
        return { { { 0.16f, 0.17f, 0.16f }, { 0.35f, 0.4f, 0.4f }, { 0.43f, 0.45f, 0.44f } } };
    default:
        return { { { 0.44f, 0.13f, 0.1f }, { 0.32f, 0.43f, 0.41f }, { 0.22f, 0.23f, 0.23f } } };
    }
}

constexpr Matrix3 diagonal(float r, float g, float b)
{
    return { { { r, 0, 0 }, { 0, g, 0 }, { 0, 0, b } } };
}

// A plain row-by-column product. With colours as column vectors, product(a, b) applies b to the
// pixel first.
Matrix3 product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 result {};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                result[row][column] += a[row][k] * b[k][column];
    return result;
}

// A turn of the colour cube about its grey axis: tilt the axis onto z, turn about z, tilt back.
Matrix3 hueRotation(float value)
{
    constexpr float a = 0.70710677f;
    constexpr float b = 0.8164966f;
    constexpr float c = 0.57735026f;
    // The value is damped around 1. Value 1 gives u = 0 and the identity, value 2 gives turned =
    // 1.7 and u = 0.7π (126 degrees), and value 0 gives u = -0.7π.
    const float turned = 1.0f + 0.7f * (value - 1.0f);
    const float u = (turned - 1.0f) * std::numbers::pi_v<float>;
    const Matrix3 rx { { { 1, 0, 0 }, { 0, a, a }, { 0, -a, a } } };
    // b and c are the cosine and sine of one tilt (b² + c² = 1), and a serves as both for the
    // other tilt. The back matrices are the transposes, so they undo the tilts.
    const Matrix3 ry { { { b, 0, c }, { 0, 1, 0 }, { -c, 0, b } } };
    const Matrix3 rz { { { std::cos(u), std::sin(u), 0 }, { -std::sin(u), std::cos(u), 0 }, { 0, 0, 1 } } };
    const Matrix3 ryBack { { { b, 0, -c }, { 0, 1, 0 }, { c, 0, b } } };
    const Matrix3 rxBack { { { 1, 0, 0 }, { 0, a, -a }, { 0, a, a } } };
    return product(product(product(product(rx, ry), rz), ryBack), rxBack);
}

// Example: v = 2 scales red by 1.3, green by 0.75 and blue by 1.5. v = 0 gives 0.7, 1.4 and 0.75,
// and v = 1 also takes this second branch.
Matrix3 tintMatrix(float v)
{
    if (v > 1.0f)
        return diagonal(1.0f + 0.3f * (v - 1.0f), 0.75f, 1.0f + 0.5f * (v - 1.0f));
    return diagonal(0.7f, 1.0f + 0.4f * (1.0f - v), 0.75f);
}

// Example: v = 2 gives 1.6, 1.02 and 0.99; v = 0 gives 0.98, 1.1 and 1.95; v = 1 gives the
// identity.
Matrix3 temperatureMatrix(float v)
{
    if (v > 1.0f)
        return diagonal(1.0f + 0.6f * (v - 1.0f), 1.0f + 0.02f * (v - 1.0f), 1.0f - 0.01f * (v - 1.0f));
    return diagonal(1.0f + 0.02f * (v - 1.0f), 1.0f + 0.1f * (1.0f - v), 1.0f + 0.95f * (1.0f - v));
}

Matrix3 combined3(const _Effects& effects)
{
    const auto& on = effects.bEffectsList;
    const auto& value = effects.fEffectsValue;
    // Each factor is multiplied on the right. The pixel therefore meets temperature first, then
    // tint, the filters and hue, and brightness last.
    Matrix3 m = diagonal(1, 1, 1);
    if (on[brightness]) {
        // The gain is applied twice, so the factor is its square. Example: value 1.4 gives gain
        // 1.2 and a factor of 1.44.
        const float gain = 1.0f + (value[brightness] - 1.0f) / 2.0f;
        m = product(product(m, diagonal(gain, gain, gain)), diagonal(gain, gain, gain));
    }
    if (on[hue])
        m = product(m, hueRotation(value[hue]));
    for (const int filter : filterOrder)
        if (on[filter])
            m = product(m, filterMatrix(filter));
    if (on[tint])
        m = product(m, tintMatrix(value[tint]));
    if (on[temperature])
        m = product(m, temperatureMatrix(value[temperature]));
    return m;
}

}

// Ones on the diagonal and in each row's fourth place. combinedMatrix overwrites only the 3 x 3
// part, so the rest comes from here.
Matrix ColorMatrixPass::identity()
{
    return { 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1 };
}

Matrix ColorMatrixPass::combinedMatrix(const _Effects& effects)
{
    const Matrix3 m = combined3(effects);
    Matrix result = identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result[row * 4 + column] = m[row][column];
    return result;
}

Matrix ColorMatrixPass::buildColorMatrix(const _Effects& effects)
{
    Matrix encoded = combinedMatrix(effects);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            encoded[row * 4 + column] = 0.25f * encoded[row * 4 + column] + 0.5f;
        encoded[row * 4 + 3] = 1.0f;
    }
    return encoded;
}

void ColorMatrixPass::apply(const ImageTexture& source) const
{
    // As in the grey pass, the dot product takes 0.5 off each side; the scale of 2 and the
    // weights' quarter cancel.
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    setEngineConstant();
    // Unit 0 makes 0.5 + t/2 from the texel t, or from 1 - t when negative is set, by
    // interpolating between the texel and white with the constant's alpha of 0.5. The texel's
    // alpha passes through.
    rgb(GL_INTERPOLATE, negative_ ? oneMinusTexture : texture, constant, constantAlpha);
    alpha(GL_REPLACE, textureAlpha);
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    // Unit 1 takes the dot product of that value with the primary colour, which holds the row
    // being drawn.
    rgb(GL_DOT3_RGBA, previous, primary, primary, 2.0f);
    selectUnit(0);
    for (int channel = 0; channel < 3; ++channel) {
        // Each draw writes only its own channel, so three draws with three rows build the whole
        // output.
        glColorMask(channel == 0, channel == 1, channel == 2, GL_FALSE);
        glColor4f(
            encoded_[channel * 4], encoded_[channel * 4 + 1], encoded_[channel * 4 + 2], encoded_[channel * 4 + 3]);
        drawQuad(quad_);
    }
    selectUnit(1);
    // Otherwise the scale of 2 would stay on unit 1 for the next pass that enables it.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    glDisable(GL_TEXTURE_2D);
    selectUnit(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
