#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace platform {

class GLContext;
class GLLayer;

// Contexts made with the same sharegroup see the same textures, buffers and renderbuffers.
// EGL shares objects between a new context and an existing one, so the group keeps a context of
// its own that every member is created against; members can then come and go in any order.
class GLSharegroup {
public:
    // Empty when EGL cannot make a context.
    static std::shared_ptr<GLSharegroup> create();
    ~GLSharegroup();

    GLSharegroup(const GLSharegroup&) = delete;
    GLSharegroup& operator=(const GLSharegroup&) = delete;

private:
    friend class GLContext;
    explicit GLSharegroup(void* root);

    // Renderbuffer names belong to the whole group, so the layer each one was sized for does too.
    void bindRenderbufferToLayer(unsigned renderbuffer, const std::shared_ptr<GLLayer>& layer);
    std::shared_ptr<GLLayer> layerForRenderbuffer(unsigned renderbuffer);

    void* root_ = nullptr;
    std::mutex mutex_;
    std::map<unsigned, std::weak_ptr<GLLayer>> layers_;
};

}
