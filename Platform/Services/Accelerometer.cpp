/*
 * Simulates the handset's accelerometer as one shared object whose state sits behind a single
 * mutex. Setting a delegate or interval calls schedule, which replaces the repeating timer. Each
 * tick takes the resting reading, adds the next of four jolts while shaking, stamps it with the
 * clock and hands it to the delegate. receive gives single readings that travel to the main thread
 * first.
 */
#include "Platform/Services/Accelerometer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Foundation/Timer.h"

#include <iterator>

namespace platform {

Accelerometer& Accelerometer::sharedAccelerometer()
{
    static Singleton<Accelerometer> instance;
    return instance.reference([] { return std::make_shared<Accelerometer>(); });
}

Accelerometer::~Accelerometer() = default;

std::shared_ptr<AccelerometerDelegate> Accelerometer::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

// The lock is released before schedule, which takes the same non-recursive mutex.
void Accelerometer::setDelegate(std::weak_ptr<AccelerometerDelegate> delegate)
{
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }
    schedule();
}

double Accelerometer::updateInterval() const
{
    std::lock_guard lock(mutex_);
    return updateInterval_;
}

void Accelerometer::setUpdateInterval(double seconds)
{
    {
        std::lock_guard lock(mutex_);
        // A zero or negative interval falls back to the 0.1-second default.
        updateInterval_ = seconds > 0 ? seconds : 0.1;
    }
    schedule();
}

void Accelerometer::setCurrentReading(double x, double y, double z)
{
    std::lock_guard lock(mutex_);
    // The timestamp stays zero here; each reading is stamped when it is made.
    current_ = { x, y, z, 0.0 };
}

Acceleration Accelerometer::currentReading() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

void Accelerometer::setShaking(bool shaking)
{
    std::lock_guard lock(mutex_);
    shaking_ = shaking;
}

bool Accelerometer::isShaking() const
{
    std::lock_guard lock(mutex_);
    return shaking_;
}

Acceleration Accelerometer::nextRegularReading()
{
    // Jolts well above a person's steady hand, in turning directions.
    static constexpr double Jolts[][3] = { { 1.2, -0.6, 0.5 }, { -1.1, 0.8, -0.4 }, { 0.7, 1.0, -0.6 },
        { -0.9, -0.9, 0.6 } };
    std::lock_guard lock(mutex_);
    Acceleration reading = current_;
    if (shaking_) {
        // The counter advances only while shaking and cycles through the four jolts: the fifth
        // jolt reuses the first.
        const auto& jolt = Jolts[jolt_++ % std::size(Jolts)];
        reading.x += jolt[0];
        reading.y += jolt[1];
        reading.z += jolt[2];
    }
    reading.timestamp = Clock::seconds(Clock::now().time_since_epoch());
    return reading;
}

void Accelerometer::receive(double x, double y, double z)
{
    const Acceleration reading { x, y, z, Clock::seconds(Clock::now().time_since_epoch()) };
    // The delegate is read when the reading arrives on the main thread, so one that was replaced
    // or went away meanwhile does not hear it.
    performOnMainThread([this, reading] {
        if (auto listener = delegate())
            listener->accelerometerDidAccelerate(reading);
    });
}

void Accelerometer::schedule()
{
    std::lock_guard lock(mutex_);
    timer_.reset();
    // With no live delegate no timer is left, which is how the regular readings stop.
    if (delegate_.expired())
        return;
    timer_ = Timer::schedule(updateInterval_, Timer::Repeats::Yes, [this] {
        // The delegate is looked up on every tick, so one that goes away stops hearing at once,
        // before any new schedule.
        auto listener = delegate();
        if (!listener)
            return;
        listener->accelerometerDidAccelerate(nextRegularReading());
    });
}

}
