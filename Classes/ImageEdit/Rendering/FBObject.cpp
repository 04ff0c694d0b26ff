/*
 * Builds and switches to the off-screen framebuffer. setup makes a fresh RGBA texture of the given
 * size and attaches it as the colour buffer. It also records whichever framebuffer was bound at
 * that moment, so that unbind can go back to it. bind does nothing until setup has run once.
 */
#include "Classes/ImageEdit/Rendering/FBObject.h"

#include "Platform/GL/GLBindGuard.h"

bool FBObject::setup(int width, int height)
{
    // The previous names are dropped first, so a second setup for another size starts from
    // nothing.
    m_fbotex_id_.reset();
    m_fbo_id_.reset();
    // Marked initialized whatever the completeness check below returns.
    m_bInitialized_ = true;
    m_width_ = width;
    m_height_ = height;
    GLint current = 0;
    // Read before the new framebuffer is bound below, so it is the one current when setup was
    // called.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &current);
    m_systemfbo_id_ = static_cast<GLuint>(current);

    m_fbotex_id_ = platform::GLTexture::generate();
    {
        platform::GLTextureBinding texture(m_fbotex_id_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Null data only allocates storage, whose contents stay undefined until a pass draws into
        // it.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    m_fbo_id_ = platform::GLFramebuffer::generate();
    platform::GLFramebufferBinding framebuffer(m_fbo_id_);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_fbotex_id_.name(), 0);
    // The binding guard is still in scope, so the status checked is the new framebuffer's, before
    // the old binding returns.
    return glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
}

void FBObject::bind() const
{
    if (m_bInitialized_)
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_fbo_id_.name());
}

void FBObject::unbind() const
{
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_systemfbo_id_);
}
