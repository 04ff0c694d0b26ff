#pragma once

#include <memory>

namespace platform {
class GLLayer;
}

// What draws into a colour-splash GL view: once a frame, and again after the view's layer changed
// size (answering whether its framebuffer could be completed).
class ESRenderer {
public:
    virtual ~ESRenderer() = default;

    virtual void render() = 0;
    virtual bool resizeFromLayer(const std::shared_ptr<platform::GLLayer>& layer) = 0;
};
