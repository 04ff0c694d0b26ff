/*
 * Holds a GL view's drawable state behind one mutex: its size, its drawable properties and the
 * last presented frame are each read and written under the lock, while opacity lives in an atomic
 * of its own. setPresentedFrame stores the frame and only then calls the process-wide present
 * observer, outside the lock, so an observer that reads presentedFrame back does not try to take
 * the mutex this thread holds.
 */
#include "Platform/GL/GLLayer.h"

#include "Platform/Foundation/Console.h"

namespace platform {

namespace {

// One observer serves every layer; it is atomic so it can be swapped while another thread
// presents.
std::atomic<GLLayer::PresentObserver> presentObserver = nullptr;

// Only a numeric retained-backing value and the exact RGBA8 colour-format string pass; every other
// key, or a colour format that is not a string, counts as unhonoured.
bool canHonour(const std::string& key, const Value& value)
{
    if (key == GLLayer::retainedBackingKey)
        return value.isNumber();
    if (key == GLLayer::colorFormatKey)
        return value.string() && *value.string() == GLLayer::colorFormatRGBA8;
    return false;
}

}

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

std::vector<std::string> GLLayer::setDrawableProperties(Value::Dictionary properties)
{
    std::vector<std::string> unhonoured;
    for (std::size_t index = 0; index < properties.size(); ++index) {
        const std::string& key = properties.keyAt(index);
        if (!canHonour(key, properties.valueAt(index))) {
            log("drawable property %s cannot be honoured here; the drawable stays RGBA8", key.c_str());
            unhonoured.push_back(key);
        }
    }
    // The whole dictionary is kept, unhonoured keys included; the checks above read only the
    // argument, so they run before the lock is taken.
    std::lock_guard lock(mutex_);
    drawableProperties_ = std::move(properties);
    return unhonoured;
}

Value::Dictionary GLLayer::drawableProperties() const
{
    std::lock_guard lock(mutex_);
    return drawableProperties_;
}

std::optional<Image> GLLayer::presentedFrame() const
{
    std::lock_guard lock(mutex_);
    return presentedFrame_;
}

void GLLayer::setPresentedFrame(Image frame)
{
    {
        std::lock_guard lock(mutex_);
        presentedFrame_ = std::move(frame);
    }
    if (auto observer = presentObserver.load())
        observer();
}

void GLLayer::setPresentObserver(PresentObserver observer)
{
    presentObserver = observer;
}

}
