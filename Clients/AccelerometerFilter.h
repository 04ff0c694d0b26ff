#pragma once

// A first-order high-pass filter over accelerometer readings: what stays of a reading is its
// change, so the steady pull of gravity fades out and only movement shows. The filter is not
// adaptive: it eases every reading alike, however close to 1 g it is.
class AccelerometerFilter {
public:
    AccelerometerFilter(double sampleRate, double cutoffFrequency);

    void addAcceleration(double x, double y, double z);

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }

private:
    double filterConstant_;
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
    double lastX_ = 0.0;
    double lastY_ = 0.0;
    double lastZ_ = 0.0;
};
