/*
 * Tracks, per thread, which context that thread made current, and keeps that context alive through
 * a thread-local shared pointer. GL work that needs a context current goes through
 * runWhileCurrent. If the context cannot be made current, the work is queued. The queue is drained
 * by the next successful setCurrentContext with that context, or by the destructor. A layer gives
 * a renderbuffer its storage. Presenting reads that renderbuffer back, flips its rows into a
 * PixelBuffer and hands the result to the layer as an image.
 */
#include "Platform/GL/GLContext.h"

#include "Platform/GL/GLBindGuard.h"
#include "Platform/GL/GLDisplay.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/GL/GLObject.h"
#include "Platform/GL/GLSharegroup.h"

#include <EGL/egl.h>

#include <cstring>

namespace platform {

namespace {

// This strong reference keeps a context alive while this thread has it current; passing null to
// setCurrentContext drops it.
thread_local std::shared_ptr<GLContext> currentOnThisThread;

GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLint renderbufferParameter(GLenum target, GLenum name)
{
    GLint value = 0;
    glGetRenderbufferParameterivOES(target, name, &value);
    return value;
}

// Whether the bound framebuffer is a complete one drawing into the renderbuffer, as a GL view's
// is when it presents: then the pixels are read from it as it stands.
bool boundFramebufferDrawsInto(GLuint renderbuffer)
{
    if (integer(GL_FRAMEBUFFER_BINDING_OES) == 0)
        return false;
    GLint type = 0;
    GLint name = 0;
    glGetFramebufferAttachmentParameterivOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_OES, &type);
    if (type != GL_RENDERBUFFER_OES)
        return false;
    glGetFramebufferAttachmentParameterivOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_OES, &name);
    return static_cast<GLuint>(name) == renderbuffer
        && glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
}

void readBoundFramebuffer(int width, int height, std::vector<std::uint8_t>& bottomUp)
{
    // Four bytes per RGBA pixel, so a 320x480 renderbuffer needs 614400 bytes.
    bottomUp.resize(static_cast<std::size_t>(width) * height * 4);
    // An RGBA8 row is always a multiple of four bytes, so alignment 4 adds no padding and the
    // buffer size above is exact.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
}

// Any other binding and its attachments stay untouched: the pixels are read through a framebuffer
// of its own.
bool readRenderbuffer(GLuint renderbuffer, int width, int height, std::vector<std::uint8_t>& bottomUp)
{
    // When the caller's own framebuffer already draws into this renderbuffer, it is read directly
    // and no temporary framebuffer is made.
    if (boundFramebufferDrawsInto(renderbuffer)) {
        readBoundFramebuffer(width, height, bottomUp);
        return true;
    }
    const auto framebuffer = GLFramebuffer::generate();
    // The guard binds the caller's framebuffer again on every return below, including the failure
    // when the status is incomplete.
    GLFramebufferBinding bind(framebuffer);
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, renderbuffer);
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        return false;
    readBoundFramebuffer(width, height, bottomUp);
    return true;
}

// GL's rows run bottom to top; an image's top to bottom.
void flipRowsInto(const std::vector<std::uint8_t>& bottomUp, PixelBuffer& pixels)
{
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width()) * 4;
    for (int row = 0; row < pixels.height(); ++row)
        std::memcpy(pixels.row(row), bottomUp.data() + (pixels.height() - 1 - row) * rowBytes, rowBytes);
}

}

std::shared_ptr<GLContext> GLContext::create(std::shared_ptr<GLSharegroup> sharegroup)
{
    if (!sharegroup)
        sharegroup = GLSharegroup::create();
    // If a new sharegroup cannot be made, the result is empty.
    if (!sharegroup)
        return nullptr;
    // The new context shares objects with the sharegroup's root context, so names made in one
    // context of the group are valid in the others.
    void* context = GLDisplay::shared()->createContext(sharegroup->root_);
    if (!context)
        return nullptr;
    return std::shared_ptr<GLContext>(new GLContext(context, std::move(sharegroup)));
}

GLContext::GLContext(void* context, std::shared_ptr<GLSharegroup> sharegroup)
    : context_(context)
    , sharegroup_(std::move(sharegroup))
{
}

// Nothing can have this context current any more (being current keeps it alive), so what waits
// for it runs here, with the context borrowed straight from EGL.
GLContext::~GLContext()
{
    GLDisplay* display = GLDisplay::shared();
    // Queued work needs this context current. It is made current through EGL directly, because no
    // shared pointer to it remains for setCurrentContext. The thread's previous EGL context is
    // then restored.
    if (hasWaitingWork_) {
        EGLContext previous = eglGetCurrentContext();
        if (eglMakeCurrent(display->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            runWaitingWork();
            eglMakeCurrent(display->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
        }
    }
    display->destroyContext(context_);
}

bool GLContext::setCurrentContext(std::shared_ptr<GLContext> context)
{
    GLDisplay* display = GLDisplay::shared();
    // Without an EGL display, only a release (null) counts as success.
    if (!display)
        return !context;
    EGLContext egl = context ? context->context_ : EGL_NO_CONTEXT;
    // EGL refuses a context that is current on another thread, so that case fails here and the
    // thread-local pointer stays as it was.
    if (!eglMakeCurrent(display->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, egl))
        return false;
    // This assignment drops the previous reference, which can destroy the old context if this
    // thread held its last reference.
    currentOnThisThread = std::move(context);
    // Work queued while the context could not be made current runs as soon as a thread makes it
    // current.
    if (currentOnThisThread && currentOnThisThread->hasWaitingWork_)
        currentOnThisThread->runWaitingWork();
    return true;
}

void GLContext::runWhileCurrent(std::function<void()> work)
{
    if (currentOnThisThread.get() == this) {
        work();
        return;
    }
    auto previous = currentOnThisThread;
    // shared_from_this needs a shared_ptr owner, which create always provides. The restore below
    // ignores its result because the work has already run.
    if (setCurrentContext(shared_from_this())) {
        work();
        (void)setCurrentContext(std::move(previous));
        return;
    }
    // The work is queued under the mutex. The atomic flag lets setCurrentContext and the
    // destructor check for waiting work without taking the lock.
    std::lock_guard lock(waitingMutex_);
    waitingWork_.push_back(std::move(work));
    hasWaitingWork_ = true;
}

void GLContext::runWaitingWork()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(waitingMutex_);
        // The queue is swapped out under the lock and run outside it, so work that queues more
        // work cannot deadlock; that new work waits for the next drain.
        work.swap(waitingWork_);
        hasWaitingWork_ = false;
    }
    for (auto& item : work)
        item();
}

std::shared_ptr<GLContext> GLContext::currentContext()
{
    return currentOnThisThread;
}

bool GLContext::renderbufferStorageFromLayer(GLenum target, const std::shared_ptr<GLLayer>& layer)
{
    // The renderbuffer binding is read from the current GL state, so only the context current on
    // this thread may do this.
    if (target != GL_RENDERBUFFER_OES || !layer || currentOnThisThread.get() != this)
        return false;
    const GLint renderbuffer = integer(GL_RENDERBUFFER_BINDING_OES);
    const int width = layer->drawableWidth();
    const int height = layer->drawableHeight();
    if (renderbuffer == 0 || width <= 0 || height <= 0)
        return false;
    // Stale errors are drained first, so the check below reflects only the storage call.
    while (glGetError() != GL_NO_ERROR) { }
    glRenderbufferStorageOES(target, GL_RGBA8_OES, width, height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    // The link is kept in the sharegroup, so presentRenderbuffer can find the layer from any
    // context that shares it.
    sharegroup_->bindRenderbufferToLayer(renderbuffer, layer);
    return true;
}

bool GLContext::presentRenderbuffer(GLenum target)
{
    if (target != GL_RENDERBUFFER_OES || currentOnThisThread.get() != this)
        return false;
    const GLint renderbuffer = integer(GL_RENDERBUFFER_BINDING_OES);
    auto layer = sharegroup_->layerForRenderbuffer(renderbuffer);
    if (!layer)
        return false;
    // The size comes from the renderbuffer's own storage, not from the layer, so the read matches
    // what was allocated.
    const int width = renderbufferParameter(target, GL_RENDERBUFFER_WIDTH_OES);
    const int height = renderbufferParameter(target, GL_RENDERBUFFER_HEIGHT_OES);

    std::vector<std::uint8_t> bottomUp;
    if (!readRenderbuffer(renderbuffer, width, height, bottomUp))
        return false;

    // An opaque layer ignores alpha (RGBX); otherwise the GL output is treated as premultiplied
    // alpha.
    auto pixels = PixelBuffer::allocate(
        width, height, layer->isOpaque() ? PixelFormat::RGBX : PixelFormat::RGBAPremultiplied);
    if (!pixels)
        return false;
    flipRowsInto(bottomUp, *pixels);
    layer->setPresentedFrame(Image(std::move(pixels)));
    return true;
}

}
