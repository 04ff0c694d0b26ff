#pragma once

#include "Platform/Services/AccelerometerDelegate.h"

#include <memory>
#include <mutex>

namespace platform {

// The handset's accelerometer. Readings come from a test or the simulator (receive); each one
// goes to the delegate on the main thread. The delegate is held weakly, so a delegate that is
// gone hears nothing more. Safe from any thread.
class Accelerometer {
public:
    static Accelerometer& sharedAccelerometer();

    std::shared_ptr<AccelerometerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<AccelerometerDelegate> delegate);
    double updateInterval() const;
    void setUpdateInterval(double seconds);

    // A reading as the hardware would take it; its timestamp is set from the Clock.
    void receive(double x, double y, double z);

private:
    mutable std::mutex mutex_;
    std::weak_ptr<AccelerometerDelegate> delegate_;
    double updateInterval_ = 0.1;
};

}
