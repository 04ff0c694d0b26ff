/*
 * Draws a blurred copy of a texture into a render target with fixed-function multitexturing: a
 * dimmed centre draw, then two additive draws that each average a pair of opposite offset samples.
 * The weights are 0.2 for the centre and 0.4 for each pair, summing to one over five samples.
 */
#include "Classes/ImageEdit/Rendering/BlurPass.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/ImageEdit/Rendering/RenderTarget.h"

using namespace Combiner;

namespace {

Quad shifted(const Quad& quad, float ds, float dt)
{
    Quad moved = quad;
    for (auto& vertex : moved) {
        vertex.s += ds;
        vertex.t += dt;
    }
    return moved;
}

}

void BlurPass::apply(const RenderTarget& target, const ImageTexture& source) const
{
    target.bind();
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The centre sample is modulated by 0.2 and written without blending.
    glColor4f(0.2f, 0.2f, 0.2f, 1.0f);
    drawQuad(source.edgequad);

    // Each further draw averages two samples and adds 0.4 of that through the blend.
    setFilter(GL_LINEAR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    // INTERPOLATE weighted by the primary colour's 0.5 averages the two units' samples, and the
    // primary alpha 0.4 becomes the blend factor.
    rgb(GL_INTERPOLATE, texture, previous, primary);
    alpha(GL_REPLACE, primaryAlpha);
    selectUnit(0);
    glColor4f(0.5f, 0.5f, 0.5f, 0.4f);
    drawSamples(source, 1.5f, 0.5f);
    drawSamples(source, -0.5f, 1.5f);

    restoreSecondUnit(midGrey_);
    setFilter(GL_LINEAR);
    glDisable(GL_BLEND);
}

// The first unit samples at (firstS, firstT) texels from each pixel, the second opposite it.
void BlurPass::drawSamples(const ImageTexture& source, float firstS, float firstT) const
{
    // Offsets are in texels scaled by radius_: with radius 2 on a 512-wide texture, firstS 1.5
    // moves s by 1.5 × 2 / 512.
    const float dx = radius_ / static_cast<float>(source.width);
    const float dy = radius_ / static_cast<float>(source.height);
    const Quad first = shifted(source.edgequad, firstS * dx, firstT * dy);
    const Quad second = shifted(source.edgequad, -firstS * dx, -firstT * dy);
    drawQuad(first, &second);
}
