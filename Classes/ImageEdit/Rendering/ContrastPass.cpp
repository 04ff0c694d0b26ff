/*
 * Draws contrast into the target in one quad using two combiner units: unit 0 scales the texel by
 * t/2, and unit 1 adds the primary alpha, subtracts 0.5 and doubles.
 */
#include "Classes/ImageEdit/Rendering/ContrastPass.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/ImageEdit/Rendering/RenderTarget.h"

using namespace Combiner;

void ContrastPass::apply(const RenderTarget& target, const ImageTexture& source) const
{
    target.bind();
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    rgb(GL_MODULATE, texture, primary);
    alpha(GL_REPLACE, textureAlpha);
    // Doubling (t/2 c + (0.75 - t/4) - 0.5) gives t (c - 0.5) + 0.5.
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    rgb(GL_ADD_SIGNED, previous, primaryAlpha, primary, 2.0f);
    alpha(GL_REPLACE, previousAlpha);
    selectUnit(0);
    glColor4f(t_ / 2, t_ / 2, t_ / 2, 0.75f - t_ / 4);
    drawQuad(source.edgequad);
    selectUnit(1);
    glDisable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    // primaryAlpha set this operand to source alpha, so it goes back to source colour here.
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    selectUnit(0);
}
