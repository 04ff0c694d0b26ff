#pragma once

#include "Platform/GL/GLES.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class GLLayer;
class GLSharegroup;

// An OpenGL ES 1.1 context. It draws only into framebuffer objects: a GL view's colour
// renderbuffer gets its storage from the view's layer and is presented back to it, and the
// compositor shows what was presented. A context is current on at most one thread at a time.
class GLContext : public std::enable_shared_from_this<GLContext> {
public:
    // A context in a new sharegroup, or in the given one; empty when EGL cannot make one.
    [[nodiscard]] static std::shared_ptr<GLContext> create(std::shared_ptr<GLSharegroup> sharegroup = nullptr);
    ~GLContext();

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Makes the context current on the calling thread (null releases the current one) and keeps
    // it alive while it is. Fails when the context is current on another thread.
    [[nodiscard]] static bool setCurrentContext(std::shared_ptr<GLContext> context);
    static std::shared_ptr<GLContext> currentContext();

    const std::shared_ptr<GLSharegroup>& sharegroup() const { return sharegroup_; }

    // Runs work on the calling thread with this context current: at once when it is, else with it
    // made current for the call and the previous context (or none) made current again. When this
    // context is current on another thread, the work waits until it is next made current, or runs
    // at the context's end. The GL handles delete their names through this.
    void runWhileCurrent(std::function<void()> work);

    // Gives the renderbuffer bound to target (GL_RENDERBUFFER_OES) RGBA8 storage of the layer's
    // drawable size and remembers the layer for present. The context must be current.
    [[nodiscard]] bool renderbufferStorageFromLayer(GLenum target, const std::shared_ptr<GLLayer>& layer);

    // Reads the renderbuffer bound to target and hands the frame to the layer it was sized for.
    // The framebuffer binding of the caller is left as it was.
    [[nodiscard]] bool presentRenderbuffer(GLenum target);

private:
    GLContext(void* context, std::shared_ptr<GLSharegroup> sharegroup);

    void runWaitingWork();

    void* context_ = nullptr;
    std::shared_ptr<GLSharegroup> sharegroup_;
    std::mutex waitingMutex_;
    std::vector<std::function<void()>> waitingWork_;
    std::atomic<bool> hasWaitingWork_ = false;
};

}
