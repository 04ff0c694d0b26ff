#include "Classes/OpenGL/CRenderElement.h"

#include "Classes/OpenGL/CTextureManager.h"

#include <cmath>

GLuint CRenderElement::drawSelf(GLuint textureID)
{
    const platform::Rect display = mDisaplayRect();
    if (!display.intersects(screenRect()))
        return textureID;
    GLuint used = textureID;
    if (textureID) {
        CTextureManager::sharedManager()->bindTextureID(textureID);
    } else if (auto name = mGraphicID()) {
        used = CTextureManager::sharedManager()->UseTextureWithNameWithImage(*name, mGraphicImage());
    }
    // Each corner is truncated on its own: truncating the width apart would lose the pixel the
    // fractions of x and width add up to.
    const auto left = static_cast<GLfloat>(std::trunc(display.origin.x));
    const auto top = static_cast<GLfloat>(std::trunc(display.origin.y));
    const auto right = static_cast<GLfloat>(std::trunc(display.origin.x + display.size.width));
    const auto bottom = static_cast<GLfloat>(std::trunc(display.origin.y + display.size.height));
    const GLfloat vertices[] = { left, top, right, top, left, bottom, right, bottom };
    const platform::Rect t = tex();
    const auto tx = static_cast<GLfloat>(t.origin.x);
    const auto ty = static_cast<GLfloat>(t.origin.y);
    const auto tw = static_cast<GLfloat>(t.size.width);
    const auto th = static_cast<GLfloat>(t.size.height);
    const GLfloat coordinates[] = { tx, ty, tx + tw, ty, tx, ty + th, tx + tw, ty + th };
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays point into this frame: nothing may draw from them afterwards.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return used;
}
