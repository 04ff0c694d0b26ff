/*
 * Picks one of two combiner set-ups from t. At or below 1, one draw interpolates between the
 * source and the copy. Above 1, two draws go through the scratch target. Either way
 * restoreSecondUnit is then called with the mid-grey texture, and the source texture is bound
 * again at the end.
 */
#include "Classes/ImageEdit/Rendering/MixPass.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/ImageEdit/Rendering/RenderTarget.h"

using namespace Combiner;

void MixPass::apply(const RenderTarget& target, const ImageTexture& source) const
{
    // At t equal to 1 the single draw runs with alpha 0, leaving the source unchanged.
    if (t_ <= 1.0f)
        blendTowardsCopy(target, source);
    else
        pushAwayFromCopy(target, source);
    restoreSecondUnit(midGrey_);
    glBindTexture(GL_TEXTURE_2D, source.texID);
}

void MixPass::blendTowardsCopy(const RenderTarget& target, const ImageTexture& source) const
{
    target.bind();
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, copy_.textureName());
    // Unit 1 gives copy x a + source x (1 - a), with a the primary alpha set below to 1 - t; t =
    // 0.25 gives 0.75 copy + 0.25 source.
    rgb(GL_INTERPOLATE, texture, previous, primaryAlpha);
    alpha(GL_REPLACE, previousAlpha);
    selectUnit(0);
    glColor4f(0, 0, 0, 1.0f - t_);
    drawQuad(source.edgequad, &source.edgequad);
}

// Two draws, since a combiner result cannot leave 0..1: scratch = g - (t/2 - 0.5) copy with g the
// mid-grey texel, then 2 (t/2 source + scratch - 0.5) = t source + (1 - t) copy + (2g - 1).
void MixPass::pushAwayFromCopy(const RenderTarget& target, const ImageTexture& source) const
{
    scratch_.bind();
    glDisable(GL_BLEND);
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, copy_.textureName());
    rgb(GL_MODULATE, texture, primary);
    alpha(GL_REPLACE, textureAlpha);
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, midGrey_);
    rgb(GL_SUBTRACT, texture, previous);
    alpha(GL_REPLACE, previousAlpha);
    selectUnit(0);
    // Only reached with t above 1, so k is above 0. For example, t = 3 gives k = 1 and scratch = g
    // - copy, clamped at 0 wherever the copy is brighter than the grey.
    const float k = t_ / 2 - 0.5f;
    glColor4f(k, k, k, 1.0f);
    drawQuad(source.edgequad, &source.edgequad);

    target.bind();
    selectUnit(1);
    glBindTexture(GL_TEXTURE_2D, scratch_.textureName());
    // Unit 0 keeps its modulate set-up from the first draw, so with the source bound and colour
    // t/2 it yields t/2 source. Unit 1 then adds the scratch, takes off 0.5 and doubles.
    rgb(GL_ADD_SIGNED, previous, texture, primary, 2.0f);
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    glColor4f(t_ / 2, t_ / 2, t_ / 2, 1.0f);
    drawQuad(source.edgequad, &source.edgequad);
}
