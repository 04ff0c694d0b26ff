#pragma once

#include "Platform/Services/AccelerometerDelegate.h"

#include <memory>
#include <mutex>

namespace platform {

class Timer;

// The handset's accelerometer. While it has a delegate it reports the handset's present reading
// every update interval, as the hardware does; a test or the simulator sets that reading (tilt,
// stillness) and adds single jolts (a shake). Readings reach the delegate on the main thread.
// The delegate is held weakly, so a delegate that is gone hears nothing more.
//
// The delegate and interval are set on the main thread; the readings may come from any thread.
class Accelerometer {
public:
    static Accelerometer& sharedAccelerometer();
    ~Accelerometer();

    std::shared_ptr<AccelerometerDelegate> delegate() const;
    // A delegate starts the regular readings on the main run loop; none stops them.
    void setDelegate(std::weak_ptr<AccelerometerDelegate> delegate);
    double updateInterval() const;
    void setUpdateInterval(double seconds);

    // What the handset reads at rest from now on, in units of gravity; (0, -1, 0) upright.
    void setCurrentReading(double x, double y, double z);
    Acceleration currentReading() const;
    // While shaking, the regular readings jolt about the present one.
    void setShaking(bool shaking);
    bool isShaking() const;
    // One reading now, besides the regular ones.
    void receive(double x, double y, double z);

private:
    void schedule();
    Acceleration nextRegularReading();

    mutable std::mutex mutex_;
    std::weak_ptr<AccelerometerDelegate> delegate_;
    double updateInterval_ = 0.1;
    Acceleration current_ { 0.0, -1.0, 0.0, 0.0 };
    bool shaking_ = false;
    unsigned jolt_ = 0;
    std::unique_ptr<Timer> timer_;
};

}
