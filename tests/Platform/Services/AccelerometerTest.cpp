#include "Platform/Services/Accelerometer.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/TestHome.h"

#include <cmath>
#include <vector>

using namespace platform;

namespace {

class Listener : public AccelerometerDelegate {
public:
    void accelerometerDidAccelerate(const Acceleration& reading) override { readings.push_back(reading); }
    std::vector<Acceleration> readings;
};

class AccelerometerTest : public HomeTest {
protected:
    VirtualClock clock;
    Accelerometer& accelerometer = Accelerometer::sharedAccelerometer();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(AccelerometerTest, ReportsThePresentReadingEachIntervalWhileItHasADelegate)
{
    accelerometer.setCurrentReading(0.1, -0.9, 0.2);
    accelerometer.setUpdateInterval(0.1);
    accelerometer.setDelegate(listener);
    // At 0.1 s intervals, 1.05 s holds ticks at 0.1 through 1.0: ten readings, with the first and
    // last 0.9 s apart.
    RunLoop::main().runFor(1.05);
    ASSERT_EQ(listener->readings.size(), 10u);
    EXPECT_EQ(listener->readings.back().y, -0.9);
    EXPECT_NEAR(listener->readings[9].timestamp - listener->readings[0].timestamp, 0.9, 1e-6);

    accelerometer.setDelegate({});
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(listener->readings.size(), 10u);
}

TEST_F(AccelerometerTest, ShakingJoltsTheReadingsUntilHeldStill)
{
    accelerometer.setDelegate(listener);
    accelerometer.setShaking(true);
    RunLoop::main().runFor(0.45);
    accelerometer.setShaking(false);
    RunLoop::main().runFor(0.4);
    // 0.85 s gives eight readings, one each tenth of a second. The first four fall while shaking.
    ASSERT_EQ(listener->readings.size(), 8u);
    for (std::size_t index = 1; index < 4; ++index) {
        const auto& a = listener->readings[index - 1];
        const auto& b = listener->readings[index];
        EXPECT_GT(std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z), 1.0);
    }
    // Held still, the reading settles at y = -1.0 and stays there.
    EXPECT_EQ(listener->readings[5].y, -1.0);
    EXPECT_EQ(listener->readings[6].y, listener->readings[7].y);
}

TEST_F(AccelerometerTest, ADelegateThatIsGoneHearsNothingMore)
{
    accelerometer.setDelegate(listener);
    accelerometer.receive(2.0, 0.0, 0.0);
    std::weak_ptr<Listener> weak = listener;
    listener.reset();
    RunLoop::main().runFor(0.5);
    // The accelerometer did not keep the listener alive, and it drops its delegate once the
    // listener is gone.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(accelerometer.delegate());
}

}
