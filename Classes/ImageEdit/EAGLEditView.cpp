#include "Classes/ImageEdit/EAGLEditView.h"

#include "Classes/ImageEdit/Rendering/EffectPipeline.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Classes/OpenGL/GLUpdateProtocol.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"

std::shared_ptr<EAGLEditView> EAGLEditView::initWithFrame(
    const platform::Rect& frame, std::shared_ptr<platform::GLSharegroup> sharegroup)
{
    auto view = std::make_shared<EAGLEditView>(frame);
    if (!view->setUp(std::move(sharegroup)))
        return nullptr;
    return view;
}

// Every frame is drawn in full, so nothing needs to outlive a present. The engine places the
// picture in 320 x 427 pixels, so the view draws one pixel a point on every screen and is scaled
// up on a screen of scale 2.
EAGLEditView::EAGLEditView(const platform::Rect& frame)
    : View(frame, layerClass())
{
    setContentScaleFactor(1.0);
    glLayer()->setOpaque(true);
    glLayer()->setDrawableProperties({ { platform::GLLayer::retainedBackingKey, false },
        { platform::GLLayer::colorFormatKey, platform::GLLayer::colorFormatRGBA8 } });
}

// The engine's GL objects go while the view's context can still be made current for them.
EAGLEditView::~EAGLEditView()
{
    if (context_ && platform::GLContext::setCurrentContext(context_))
        EffectPipeline::teardownRenderer();
    if (context_ && platform::GLContext::currentContext() == context_)
        (void)platform::GLContext::setCurrentContext(nullptr);
}

bool EAGLEditView::setUp(std::shared_ptr<platform::GLSharegroup> sharegroup)
{
    context_ = platform::GLContext::create(std::move(sharegroup));
    if (!context_ || !platform::GLContext::setCurrentContext(context_))
        return false;
    // The storage comes with the first layout.
    viewFramebuffer_ = platform::GLFramebuffer::generate();
    viewRenderbuffer_ = platform::GLRenderbuffer::generate();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer_.name());
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer_.name());
    glFramebufferRenderbufferOES(
        GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, viewRenderbuffer_.name());
    EffectPipeline::initRenderer();
    return true;
}

void EAGLEditView::layoutSubviews()
{
    if (!activate())
        return;
    destroyFramebuffer();
    // An incomplete framebuffer is logged; the frame then draws nothing anyone sees.
    (void)createFramebuffer();
    drawView();
}

bool EAGLEditView::createFramebuffer()
{
    return EAGLView::createLayerFramebuffer(
        *context_, glLayer(), viewFramebuffer_, viewRenderbuffer_, backingWidth_, backingHeight_);
}

void EAGLEditView::destroyFramebuffer()
{
    viewFramebuffer_.reset();
    viewRenderbuffer_.reset();
}

void EAGLEditView::drawView()
{
    if (!activate())
        return;
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer_.name());
    if (auto renderer = mRenderer())
        renderer->drawSelf();
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer_.name());
    (void)context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

bool EAGLEditView::activate()
{
    return context_ && platform::GLContext::setCurrentContext(context_);
}
