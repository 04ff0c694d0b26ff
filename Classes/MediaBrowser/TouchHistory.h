#pragma once

#include <array>

namespace platform {
class Touch;
class View;
}

// One touch sample: where the finger was in the view's points (y down) and when, in the clock's
// seconds.
struct TouchInfo {
    double x = 0.0;
    double y = 0.0;
    double time = 0.0;
};

// The most recent touch samples of a drag, from which the grid and the viewer take the finger's
// speed when it lifts. Holds the last 20; a new sample then overwrites the oldest.
class TouchHistory {
public:
    static constexpr unsigned capacity = 20;

    static TouchInfo sampleOf(const platform::Touch& touch, const platform::View& view);

    void clear();
    void record(const TouchInfo& sample);
    unsigned count() const { return historyCount_; }
    // Entry 0 is the oldest held, count() - 1 the most recent.
    const TouchInfo& entry(unsigned i) const { return history_[(historyHead_ + i) % capacity]; }
    const TouchInfo& latest() const { return entry(historyCount_ - 1); }
    // The oldest sample taken after `since`; the oldest of all when none is.
    const TouchInfo& oldestSince(double since) const;

private:
    std::array<TouchInfo, capacity> history_ {};
    unsigned historyCount_ = 0;
    unsigned historyHead_ = 0;
};
