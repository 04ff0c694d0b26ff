#pragma once

// OpenGL ES 1.1 as the application sees it: the core API from the system headers plus the
// extension entry points it uses (framebuffer objects), which the GLES 1 library does not
// export. They resolve through eglGetProcAddress on first use; callers need a current context
// before calling any of them, exactly as with the core functions.

#include <GLES/gl.h>
#include <GLES/glext.h>

extern "C" {
GLboolean GL_APIENTRY glIsRenderbufferOES(GLuint renderbuffer);
void GL_APIENTRY glBindRenderbufferOES(GLenum target, GLuint renderbuffer);
void GL_APIENTRY glDeleteRenderbuffersOES(GLsizei n, const GLuint* renderbuffers);
void GL_APIENTRY glGenRenderbuffersOES(GLsizei n, GLuint* renderbuffers);
void GL_APIENTRY glRenderbufferStorageOES(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
void GL_APIENTRY glGetRenderbufferParameterivOES(GLenum target, GLenum pname, GLint* params);
GLboolean GL_APIENTRY glIsFramebufferOES(GLuint framebuffer);
void GL_APIENTRY glBindFramebufferOES(GLenum target, GLuint framebuffer);
void GL_APIENTRY glDeleteFramebuffersOES(GLsizei n, const GLuint* framebuffers);
void GL_APIENTRY glGenFramebuffersOES(GLsizei n, GLuint* framebuffers);
GLenum GL_APIENTRY glCheckFramebufferStatusOES(GLenum target);
void GL_APIENTRY glFramebufferRenderbufferOES(
    GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer);
void GL_APIENTRY glFramebufferTexture2DOES(
    GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
void GL_APIENTRY glGetFramebufferAttachmentParameterivOES(
    GLenum target, GLenum attachment, GLenum pname, GLint* params);
void GL_APIENTRY glGenerateMipmapOES(GLenum target);
}
