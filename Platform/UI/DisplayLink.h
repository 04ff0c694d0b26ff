#pragma once

#include <functional>
#include <memory>

namespace platform {

class Timer;

// The display's refresh callback: once added to the current run loop, it calls its action on
// every frameInterval-th refresh of the 60 Hz display until invalidated or destroyed.
class DisplayLink {
public:
    static constexpr double refreshInterval = 1.0 / 60.0;

    explicit DisplayLink(std::function<void()> action);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    int frameInterval() const { return frameInterval_; }
    // Values below 1 are taken as 1. Takes effect when the link is next added.
    void setFrameInterval(int interval);
    void addToCurrentRunLoop();
    void invalidate();
    bool isRunning() const { return static_cast<bool>(timer_); }

private:
    std::function<void()> action_;
    int frameInterval_ = 1;
    std::unique_ptr<Timer> timer_;
};

}
