/*
 * Defines the OES framebuffer-object entry points as C functions under their standard names, so
 * callers can use them as if they were linked directly. Each one forwards to the driver's
 * function. That function is looked up through eglGetProcAddress on the first call and kept in a
 * function-local static, so later calls cost only an indirect call. If the driver lacks a name,
 * the process prints a message and aborts on the first call to that function.
 */
#include "Platform/GL/GLES.h"

#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A missing entry point is a broken installation, not a runtime condition the caller could handle.
template <typename Function> Function load(const char* name)
{
    // eglGetProcAddress returns a generic function pointer, which is cast to the exact pointer
    // typedef that the macro passes in.
    auto function = reinterpret_cast<Function>(eglGetProcAddress(name));
    if (!function) {
        std::fprintf(stderr, "OpenGL ES entry point %s is missing\n", name);
        std::abort();
    }
    return function;
}

}

// Each expansion defines one extern "C" function with the GL_APIENTRY calling convention. Its
// static pointer is initialised once, and C++ makes that initialisation thread-safe. The function
// returns the forwarded call's result; returning a void expression is allowed.
#define PELMO_GL_FORWARD(ReturnType, name, Pointer, params, args)                                                      \
    extern "C" ReturnType GL_APIENTRY name params                                                                      \
    {                                                                                                                  \
        static const Pointer pointer = load<Pointer>(#name);                                                           \
        return pointer args;                                                                                           \
    }

// Each name must be spelled exactly, because the same token both names the defined function and,
// turned into a string, is the symbol looked up in the driver.
PELMO_GL_FORWARD(GLboolean, glIsRenderbufferOES, PFNGLISRENDERBUFFEROESPROC, (GLuint renderbuffer), (renderbuffer))
PELMO_GL_FORWARD(void, glBindRenderbufferOES, PFNGLBINDRENDERBUFFEROESPROC, (GLenum target, GLuint renderbuffer),
    (target, renderbuffer))
PELMO_GL_FORWARD(void, glDeleteRenderbuffersOES, PFNGLDELETERENDERBUFFERSOESPROC,
    (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))
PELMO_GL_FORWARD(
    void, glGenRenderbuffersOES, PFNGLGENRENDERBUFFERSOESPROC, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers))
PELMO_GL_FORWARD(void, glRenderbufferStorageOES, PFNGLRENDERBUFFERSTORAGEOESPROC,
    (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), (target, internalformat, width, height))
PELMO_GL_FORWARD(void, glGetRenderbufferParameterivOES, PFNGLGETRENDERBUFFERPARAMETERIVOESPROC,
    (GLenum target, GLenum pname, GLint* params), (target, pname, params))
PELMO_GL_FORWARD(GLboolean, glIsFramebufferOES, PFNGLISFRAMEBUFFEROESPROC, (GLuint framebuffer), (framebuffer))
PELMO_GL_FORWARD(
    void, glBindFramebufferOES, PFNGLBINDFRAMEBUFFEROESPROC, (GLenum target, GLuint framebuffer), (target, framebuffer))
PELMO_GL_FORWARD(void, glDeleteFramebuffersOES, PFNGLDELETEFRAMEBUFFERSOESPROC, (GLsizei n, const GLuint* framebuffers),
    (n, framebuffers))
PELMO_GL_FORWARD(
    void, glGenFramebuffersOES, PFNGLGENFRAMEBUFFERSOESPROC, (GLsizei n, GLuint* framebuffers), (n, framebuffers))
PELMO_GL_FORWARD(GLenum, glCheckFramebufferStatusOES, PFNGLCHECKFRAMEBUFFERSTATUSOESPROC, (GLenum target), (target))
PELMO_GL_FORWARD(void, glFramebufferRenderbufferOES, PFNGLFRAMEBUFFERRENDERBUFFEROESPROC,
    (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),
    (target, attachment, renderbuffertarget, renderbuffer))
PELMO_GL_FORWARD(void, glFramebufferTexture2DOES, PFNGLFRAMEBUFFERTEXTURE2DOESPROC,
    (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),
    (target, attachment, textarget, texture, level))
PELMO_GL_FORWARD(void, glGetFramebufferAttachmentParameterivOES, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVOESPROC,
    (GLenum target, GLenum attachment, GLenum pname, GLint* params), (target, attachment, pname, params))
PELMO_GL_FORWARD(void, glGenerateMipmapOES, PFNGLGENERATEMIPMAPOESPROC, (GLenum target), (target))
