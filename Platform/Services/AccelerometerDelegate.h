#pragma once

namespace platform {

// One reading of the device's accelerometer, in units of gravity along the screen's axes.
struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// What hears the accelerometer's readings, on the main thread.
class AccelerometerDelegate {
public:
    virtual ~AccelerometerDelegate() = default;
    virtual void accelerometerDidAccelerate(const Acceleration& acceleration) = 0;
};

}
