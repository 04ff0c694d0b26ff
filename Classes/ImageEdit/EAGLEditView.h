#pragma once

#include "Platform/Foundation/AtomicProperty.h"
#include "Platform/GL/GLES.h"
#include "Platform/GL/GLObject.h"
#include "Platform/UI/View.h"

#include <memory>

namespace platform {
class GLContext;
class GLSharegroup;
}

class GLUpdateProtocol;

// The photo editor's GL view. Its context lives in the shared GL view's sharegroup, so textures
// made by either draw in both; it has no timer and redraws only when asked. Making one sets up
// the image engine in its context, destroying one releases the engine's working targets.
class EAGLEditView : public platform::View {
public:
    static platform::LayerClass layerClass() { return platform::LayerClass::OpenGL; }

    // In the shared view's sharegroup; empty when the context cannot be made or made current.
    static std::shared_ptr<EAGLEditView> initWithFrame(
        const platform::Rect& frame, std::shared_ptr<platform::GLSharegroup> sharegroup);
    explicit EAGLEditView(const platform::Rect& frame);
    ~EAGLEditView() override;

    // One frame: the renderer draws into the view's framebuffer, which is then presented.
    void drawView();
    // False (and logged) when the framebuffer is not complete.
    [[nodiscard]] bool createFramebuffer();
    void destroyFramebuffer();
    bool activate();
    void layoutSubviews() override;

    const std::shared_ptr<platform::GLContext>& context() const { return context_; }
    void setContext(std::shared_ptr<platform::GLContext> context) { context_ = std::move(context); }
    std::shared_ptr<GLUpdateProtocol> mRenderer() const { return mRenderer_.get(); }
    void setMRenderer(std::shared_ptr<GLUpdateProtocol> renderer) { mRenderer_.set(std::move(renderer)); }
    GLint backingWidth() const { return backingWidth_; }
    GLint backingHeight() const { return backingHeight_; }

private:
    bool setUp(std::shared_ptr<platform::GLSharegroup> sharegroup);

    GLint backingWidth_ = 0;
    GLint backingHeight_ = 0;
    std::shared_ptr<platform::GLContext> context_;
    platform::GLRenderbuffer viewRenderbuffer_;
    platform::GLFramebuffer viewFramebuffer_;
    platform::AtomicProperty<std::shared_ptr<GLUpdateProtocol>> mRenderer_;
};
