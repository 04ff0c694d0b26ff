/*
 * Wraps a repeating Timer whose period is frameInterval refreshes. Adding the link again replaces
 * the running timer, and destroying the link invalidates it.
 */
#include "Platform/UI/DisplayLink.h"

#include "Platform/Foundation/Timer.h"

#include <algorithm>

namespace platform {

DisplayLink::DisplayLink(std::function<void()> action)
    : action_(std::move(action))
{
}

DisplayLink::~DisplayLink()
{
    invalidate();
}

void DisplayLink::setFrameInterval(int interval)
{
    frameInterval_ = std::max(1, interval);
}

void DisplayLink::addToCurrentRunLoop()
{
    invalidate();
    // With an interval of 2 the period is 2/60 s, about 33 ms.
    timer_ = Timer::schedule(frameInterval_ * refreshInterval, Timer::Repeats::Yes, action_);
}

void DisplayLink::invalidate()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

}
