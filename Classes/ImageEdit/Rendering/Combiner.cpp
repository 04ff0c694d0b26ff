/*
 * Thin wrappers that set up one texture unit's combiner, its texture filter and the quad draw. The
 * passes call selectUnit first, then rgb and alpha on that unit, then drawQuad.
 */
#include "Classes/ImageEdit/Rendering/Combiner.h"

#include <array>

namespace Combiner {

void selectUnit(int unit)
{
    // The server and client units change together, so combiner calls and coordinate pointers go to
    // the same unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
}

void rgb(GLenum function, Source a, Source b, Source c, float scale)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(function));
    // GL_SRC0_RGB to GL_SRC2_RGB and GL_OPERAND0_RGB to GL_OPERAND2_RGB are consecutive enums, so
    // i steps through each.
    const std::array<Source, 3> sources { a, b, c };
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB + i, static_cast<GLint>(sources[i].source));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB + i, static_cast<GLint>(sources[i].operand));
    }
    // The scale is set on every call, so a call that omits it gets 1 whatever the previous pass
    // left.
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
}

// The env mode is left as rgb set it, so rgb must be called on this unit first.
void alpha(GLenum function, Source a, Source b)
{
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(function));
    const std::array<Source, 2> sources { a, b };
    for (int i = 0; i < 2; ++i) {
        // Alpha operands cannot name a colour, so GL_SRC_COLOR becomes GL_SRC_ALPHA; other
        // operands pass through as given.
        const GLenum operand = sources[i].operand == GL_SRC_COLOR ? GL_SRC_ALPHA : sources[i].operand;
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA + i, static_cast<GLint>(sources[i].source));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA + i, static_cast<GLint>(operand));
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
}

void setEngineConstant()
{
    constexpr std::array<GLfloat, 4> engineConstant { 1.0f, 1.0f, 1.0f, 0.5f };
    // The environment colour belongs to the active unit, so this sets it only there.
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, engineConstant.data());
}

void setFilter(GLenum filter)
{
    // Acts on the texture bound to the active unit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
}

void drawQuad(const Quad& quad, const Quad* secondUnit)
{
    // QuadVertex keeps position and texture coordinates together, so one stride serves both
    // pointers.
    constexpr GLsizei stride = sizeof(QuadVertex);
    if (secondUnit) {
        glClientActiveTexture(GL_TEXTURE1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &(*secondUnit)[0].s);
    }
    glClientActiveTexture(GL_TEXTURE0);
    glVertexPointer(2, GL_FLOAT, stride, &quad[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &quad[0].s);
    // Needs the vertex array and unit 0's coordinate array enabled, as initRenderer leaves them.
    // The four vertices must be in strip order.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Unit 1's array is switched off again and client unit 0 is left active, so later draws
    // without a second quad read no stale pointer.
    if (secondUnit) {
        glClientActiveTexture(GL_TEXTURE1);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glClientActiveTexture(GL_TEXTURE0);
    }
}

void restoreSecondUnit(GLuint midGrey)
{
    selectUnit(1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    // GL_SRC_ALPHA is the GL default for this operand.
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, midGrey);
    glDisable(GL_TEXTURE_2D);
    selectUnit(0);
}

}
