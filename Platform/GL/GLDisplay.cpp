#include "Platform/GL/GLDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace platform {

namespace {

EGLDisplay openDisplay()
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY)
            return display;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

// Contexts never draw to an EGL surface (every drawable is a framebuffer object), so any
// GLES 1 capable configuration will do, and none at all where the driver allows that.
EGLConfig chooseConfig(EGLDisplay display)
{
    const EGLint attributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) && count > 0)
        return config;
    return nullptr;
}

}

GLDisplay* GLDisplay::open()
{
    EGLDisplay display = openDisplay();
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        std::fprintf(stderr, "EGL display not available (error 0x%x)\n", eglGetError());
        return nullptr;
    }
    return new GLDisplay(display, chooseConfig(display));
}

GLDisplay::GLDisplay(void* display, void* config)
    : display_(display)
    , config_(config)
{
}

void* GLDisplay::createContext(void* shareContext) const
{
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = { EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE };
    EGLContext context = eglCreateContext(display_, config_, shareContext, attributes);
    if (context == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "EGL context not created (error 0x%x)\n", eglGetError());
        return nullptr;
    }
    return context;
}

void GLDisplay::destroyContext(void* context) const
{
    if (eglGetCurrentContext() == context)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context);
}

GLDisplay* GLDisplay::shared()
{
    // Never deleted: contexts may still be released by other threads while the process exits.
    static GLDisplay* const display = open();
    return display;
}

}
