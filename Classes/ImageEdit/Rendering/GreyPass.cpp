#include "Classes/ImageEdit/Rendering/GreyPass.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Classes/ImageEdit/Rendering/RenderTarget.h"

using namespace Combiner;

void GreyPass::apply(const RenderTarget& target, const ImageTexture& source) const
{
    target.bind();
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    // The dot product of the third combiner takes 0.5 off each side, so the colour goes in as
    // (c + 1) / 2 and the weights as 0.5 above what they are.
    selectUnit(0);
    glBindTexture(GL_TEXTURE_2D, source.texID);
    setEngineConstant();
    rgb(GL_INTERPOLATE, texture, constant, constantAlpha);
    alpha(GL_REPLACE, textureAlpha);
    selectUnit(1);
    glEnable(GL_TEXTURE_2D);
    rgb(GL_DOT3_RGB, previous, primary);
    alpha(GL_REPLACE, previousAlpha);
    selectUnit(0);
    const float k = (1.0f - t_) * 0.667f;
    glColor4f(k + 0.646f * t_, k + 0.794f * t_, k + 0.557f * t_, 0.5f);
    drawQuad(source.edgequad);
    selectUnit(1);
    glDisable(GL_TEXTURE_2D);
    selectUnit(0);
}
