#include "Platform/GL/GLLayer.h"

namespace platform {

std::shared_ptr<GLLayer> GLLayer::create()
{
    return std::make_shared<GLLayer>();
}

void GLLayer::setDrawableSize(int width, int height)
{
    std::lock_guard lock(mutex_);
    drawableWidth_ = width;
    drawableHeight_ = height;
}

int GLLayer::drawableWidth() const
{
    std::lock_guard lock(mutex_);
    return drawableWidth_;
}

int GLLayer::drawableHeight() const
{
    std::lock_guard lock(mutex_);
    return drawableHeight_;
}

std::shared_ptr<const GLLayer::Frame> GLLayer::presentedFrame() const
{
    std::lock_guard lock(mutex_);
    return presentedFrame_;
}

void GLLayer::setPresentedFrame(std::shared_ptr<const Frame> frame)
{
    std::lock_guard lock(mutex_);
    presentedFrame_ = std::move(frame);
}

}
