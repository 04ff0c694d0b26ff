/*
 * Computes the filter constant from the two rates, then updates each axis from its previous output
 * and the change between readings.
 */
#include "Clients/AccelerometerFilter.h"

AccelerometerFilter::AccelerometerFilter(double sampleRate, double cutoffFrequency)
{
    const double dt = 1.0 / sampleRate;
    const double rc = 1.0 / cutoffFrequency;
    // E.g. 60 Hz sampling, cutoff 5: dt ≈ 0.0167, rc = 0.2, constant ≈ 0.923.
    filterConstant_ = rc / (dt + rc);
}

void AccelerometerFilter::addAcceleration(double x, double y, double z)
{
    // A reading that stops changing makes the output shrink by the constant each step.
    x_ = filterConstant_ * (x_ + x - lastX_);
    y_ = filterConstant_ * (y_ + y - lastY_);
    z_ = filterConstant_ * (z_ + z - lastZ_);
    lastX_ = x;
    lastY_ = y;
    lastZ_ = z;
}
