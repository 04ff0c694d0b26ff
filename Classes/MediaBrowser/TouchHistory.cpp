/*
 * Keeps a drag's recent touch samples in a fixed ring, where the head marks the oldest slot once
 * the ring is full.
 */
#include "Classes/MediaBrowser/TouchHistory.h"

#include "Platform/UI/Touch.h"

TouchInfo TouchHistory::sampleOf(const platform::Touch& touch, const platform::View& view)
{
    const platform::Point point = touch.locationInView(&view);
    return { point.x, point.y, touch.timestamp() };
}

void TouchHistory::clear()
{
    historyCount_ = 0;
    historyHead_ = 0;
}

void TouchHistory::record(const TouchInfo& sample)
{
    if (historyCount_ < capacity) {
        history_[historyCount_++] = sample;
        return;
    }
    // When full, the new sample overwrites the oldest slot; with head 0 it replaces slot 0 and
    // head becomes 1, so entry(0) is then slot 1.
    history_[historyHead_] = sample;
    historyHead_ = (historyHead_ + 1) % capacity;
}

const TouchInfo& TouchHistory::oldestSince(double since) const
{
    for (unsigned i = 0; i < historyCount_; ++i) {
        if (entry(i).time > since)
            return entry(i);
    }
    return entry(0);
}
