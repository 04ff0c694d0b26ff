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

std::optional<Image> GLLayer::presentedFrame() const
{
    std::lock_guard lock(mutex_);
    return presentedFrame_;
}

void GLLayer::setPresentedFrame(Image frame)
{
    std::lock_guard lock(mutex_);
    presentedFrame_ = std::move(frame);
}

}
