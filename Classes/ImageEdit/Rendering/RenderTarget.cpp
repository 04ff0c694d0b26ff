/*
 * Creates a working target shaped like a given image and binds it for drawing. make copies the
 * image's size and coverage and allocates an empty texture with the chosen filter and clamped
 * edges. It attaches that texture to a new framebuffer and gives back an empty target when the
 * attachment is incomplete.
 */
#include "Classes/ImageEdit/Rendering/RenderTarget.h"

#include "Classes/ImageEdit/Rendering/Combiner.h"
#include "Platform/GL/GLBindGuard.h"

RenderTarget RenderTarget::make(const ImageTexture& like, GLenum filter)
{
    RenderTarget target;
    target.image.width = like.width;
    target.image.height = like.height;
    // Width and height must be set first, since setCoverage derives the edge quad from them.
    target.image.setCoverage(like.s, like.t);
    // Truncated, not rounded: 512 x 0.625 gives 320, while 100 x 0.999 gives 99.
    target.image.actualWidth = static_cast<int>(static_cast<float>(like.width) * like.s);
    target.image.actualHeight = static_cast<int>(static_cast<float>(like.height) * like.t);
    target.image.texture = std::make_shared<platform::GLTexture>(platform::GLTexture::generate());
    target.image.texID = target.image.texture->name();
    {
        platform::GLTextureBinding texture(target.image.texID);
        // Allocated at the full texture size, not the covered size, so coordinates from the copied
        // coverage land on the same texels as in the source.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, like.width, like.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        Combiner::setFilter(filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    target.framebuffer = platform::GLFramebuffer::generate();
    platform::GLFramebufferBinding framebuffer(target.framebuffer);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, target.image.texID, 0);
    // On failure the caller gets a default target, which tests false.
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        return {};
    return target;
}

void RenderTarget::bind() const
{
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer.name());
    glViewport(0, 0, image.edgeWidth(), image.edgeHeight());
}
