#pragma once

#include "Classes/ImageEdit/Rendering/ImageTexture.h"
#include "Platform/GL/GLES.h"

// Set-up of the fixed-function texture combiners the passes are built from, one texture unit at
// a time. Operands default to the source colour (RGB) and source alpha (alpha).
namespace Combiner {

struct Source {
    GLenum source;
    GLenum operand;
};

inline constexpr Source texture { GL_TEXTURE, GL_SRC_COLOR };
inline constexpr Source oneMinusTexture { GL_TEXTURE, GL_ONE_MINUS_SRC_COLOR };
inline constexpr Source previous { GL_PREVIOUS, GL_SRC_COLOR };
inline constexpr Source primary { GL_PRIMARY_COLOR, GL_SRC_COLOR };
inline constexpr Source primaryAlpha { GL_PRIMARY_COLOR, GL_SRC_ALPHA };
inline constexpr Source constant { GL_CONSTANT, GL_SRC_COLOR };
inline constexpr Source constantAlpha { GL_CONSTANT, GL_SRC_ALPHA };
inline constexpr Source textureAlpha { GL_TEXTURE, GL_SRC_ALPHA };
inline constexpr Source previousAlpha { GL_PREVIOUS, GL_SRC_ALPHA };

// Makes the unit active (and the client unit for its coordinate array).
void selectUnit(int unit);
// The active unit's RGB function over up to three sources, with its scale.
void rgb(GLenum function, Source a, Source b = primary, Source c = primary, float scale = 1.0f);
// The active unit's alpha function over up to three sources (operands as given).
void alpha(GLenum function, Source a, Source b = primaryAlpha);
// The constant colour the engine's combiners use: (1, 1, 1, 0.5).
void setEngineConstant();
void setFilter(GLenum filter);
// Draws the quad as a triangle strip; unit 1 reads its texture at the second quad's coordinates
// when one is given (else at its current coordinate).
void drawQuad(const Quad& quad, const Quad* secondUnit = nullptr);
// Unit 1 back to its resting state: off, scale 1, the mid-grey texel bound, no coordinate array;
// unit 0 active.
void restoreSecondUnit(GLuint midGrey);

}
