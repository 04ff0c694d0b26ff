/*
 * Creates the group's root EGL context through the shared display and destroys it with the group,
 * and keeps a mutex-guarded map from renderbuffer names to layers that are held weakly.
 */
#include "Platform/GL/GLSharegroup.h"

#include "Platform/GL/GLDisplay.h"

namespace platform {

std::shared_ptr<GLSharegroup> GLSharegroup::create()
{
    GLDisplay* display = GLDisplay::shared();
    if (!display)
        return nullptr;
    void* root = display->createContext(nullptr);
    if (!root)
        return nullptr;
    return std::shared_ptr<GLSharegroup>(new GLSharegroup(root));
}

GLSharegroup::GLSharegroup(void* root)
    : root_(root)
{
}

GLSharegroup::~GLSharegroup()
{
    GLDisplay::shared()->destroyContext(root_);
}

void GLSharegroup::bindRenderbufferToLayer(unsigned renderbuffer, const std::shared_ptr<GLLayer>& layer)
{
    std::lock_guard lock(mutex_);
    // Each bind prunes entries whose layer has died, so the map does not fill with dead layers; a
    // lookup of a dead layer returns null.
    std::erase_if(layers_, [](const auto& entry) { return entry.second.expired(); });
    layers_[renderbuffer] = layer;
}

std::shared_ptr<GLLayer> GLSharegroup::layerForRenderbuffer(unsigned renderbuffer)
{
    std::lock_guard lock(mutex_);
    auto found = layers_.find(renderbuffer);
    return found == layers_.end() ? nullptr : found->second.lock();
}

}
