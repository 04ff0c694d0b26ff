/*
 * Drives an audio input queue against a microphone fed from a generated ramp file or a tone, and
 * checks that the sound comes back whole and in order. makeQueue wires a queue to a shared
 * Recording: its buffer callback copies the samples out, logs the event and thread, then hands the
 * buffer straight back so the same few buffers keep cycling; its running listener logs each state
 * change. Each test enqueues buffers, starts, pauses or stops the queue, then pumps the main loop
 * until the Recording shows the expected events. The fixture's destructor resets the singletons,
 * so one test's microphone source does not reach the next.
 */
#include "Platform/Media/AudioInputQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/Media/Microphone.h"

#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using platform::AudioInputQueue;
using platform::AudioQueueBuffer;
using platform::AudioStreamFormat;

// Sixteen-bit signed, packed, single-channel linear PCM at 16 kHz. The callback reads one packet
// as one int16 sample, so a 1600-byte buffer holds 800 samples.
AudioStreamFormat monoPCM16k()
{
    return { 16000.0, AudioStreamFormat::kLinearPCM,
        AudioStreamFormat::kFlagIsSignedInteger | AudioStreamFormat::kFlagIsPacked, 2, 1, 2, 1, 16, 0 };
}

// Keeps what the queue hands back, on which thread, and the running states it reports, in order.
struct Recording {
    // Guards all three vectors, which the queue's own thread fills while the test thread reads
    // them.
    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;

    // Counts handed-back buffers by their events, not by samples, so a buffer returned empty still
    // counts.
    std::size_t buffers()
    {
        std::lock_guard guard(mutex);
        return std::count(events.begin(), events.end(), "buffer");
    }
    // Returns a copy, so callers can inspect it after the lock is released.
    std::vector<std::string> eventsSoFar()
    {
        std::lock_guard guard(mutex);
        return events;
    }
};

// The callbacks hold `recording` by reference, so it must outlive the queue. Each test declares it
// before the queue, so the queue is destroyed first.
std::unique_ptr<AudioInputQueue> makeQueue(Recording& recording)
{
    auto queue = AudioInputQueue::create(monoPCM16k(),
        [&recording](AudioInputQueue& queue, std::shared_ptr<AudioQueueBuffer> buffer, std::uint32_t packets) {
            {
                std::lock_guard guard(recording.mutex);
                const auto* first = reinterpret_cast<const std::int16_t*>(buffer->data.data());
                // `packets` counts int16 samples because the format is mono 16-bit. The copy must
                // happen here, because the buffer is moved away below.
                recording.samples.insert(recording.samples.end(), first, first + packets);
                recording.events.push_back("buffer");
                recording.threads.push_back(std::this_thread::get_id());
            }
            // Handing the buffer back at once keeps it cycling. Without this, the three buffers of
            // the first test would run out before a fourth could come back.
            queue.enqueueBuffer(std::move(buffer));
        });
    queue->setRunningListener([&recording](AudioInputQueue& queue) {
        std::lock_guard guard(recording.mutex);
        recording.events.push_back(queue.isRunning() ? "running" : "stopped");
        recording.threads.push_back(std::this_thread::get_id());
    });
    return queue;
}

class AudioInputQueueTest : public testing::Test {
protected:
    // 64000 ramp samples, four seconds at 16 kHz.
    AudioInputQueueTest() { pelmo::test::writeRampWav(folder_ / "ramp.wav", 64000); }
    ~AudioInputQueueTest() override { platform::Singletons::resetAll(); }

    pelmo::test::ScratchFolder folder_;
};

TEST_F(AudioInputQueueTest, HandsBackTheMicrophonesSoundOnItsOwnThreadAndReportsStartAndStop)
{
    ASSERT_TRUE(platform::Microphone::shared().useSoundFile(folder_ / "ramp.wav"));
    Recording recording;
    auto queue = makeQueue(recording);
    ASSERT_TRUE(queue);
    // Three buffers of 800 samples each. The test waits for a fourth return, which can only come
    // from a buffer that was re-enqueued.
    for (int i = 0; i < 3; ++i)
        queue->enqueueBuffer(queue->allocateBuffer(1600));
    queue->start();
    EXPECT_TRUE(queue->isRunning());
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return recording.buffers() >= 4; }));
    queue->stop();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return recording.eventsSoFar().back() == "stopped"; }));
    EXPECT_FALSE(queue->isRunning());

    const auto events = recording.eventsSoFar();
    EXPECT_EQ(events.front(), "running");
    EXPECT_EQ(std::count(events.begin(), events.end(), "running"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "stopped"), 1);
    // Every callback, listener calls included, arrives on one thread, and that thread is not the
    // test's.
    for (const auto& thread : recording.threads) {
        EXPECT_EQ(thread, recording.threads.front());
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    // At least four full buffers of 800 samples. Each sample must match the ramp at its index, so
    // nothing was dropped, repeated or reordered.
    ASSERT_GE(recording.samples.size(), 4u * 800);
    for (std::size_t i = 0; i < recording.samples.size(); ++i)
        ASSERT_EQ(recording.samples[i], pelmo::test::rampSample(static_cast<int>(i))) << i;
}

TEST_F(AudioInputQueueTest, PauseHandsBackTheBufferBeingFilledWithoutChangingTheRunningState)
{
    ASSERT_TRUE(platform::Microphone::shared().useSoundFile(folder_ / "ramp.wav"));
    Recording recording;
    auto queue = makeQueue(recording);
    // Buffers far larger than what a short capture fills, so only a pause or a stop hands one back.
    queue->enqueueBuffer(queue->allocateBuffer(1 << 20));
    queue->enqueueBuffer(queue->allocateBuffer(1 << 20));
    queue->setLevelMetering(true);
    queue->start();
    // The meter moves once sound has been taken.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return queue->levels()[0].peakPower > 0; }));
    // Pause returns the partly filled buffer, yet isRunning stays true.
    queue->pause();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return recording.buffers() == 1; }));
    EXPECT_TRUE(queue->isRunning());
    // Resuming after a pause posts no running event, as checked below.
    queue->start();
    // Flushing hands back what came in since the pause.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] {
        // Flushed on every poll because a flush returns only what has arrived by then. Repeating
        // it until a second buffer comes back avoids racing the capture thread.
        queue->flush();
        return recording.buffers() >= 2;
    }));
    queue->stop();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return recording.eventsSoFar().back() == "stopped"; }));
    const auto events = recording.eventsSoFar();
    EXPECT_EQ(events.front(), "running");
    EXPECT_EQ(std::count(events.begin(), events.end(), "running"), 1) << "resuming reports nothing";
    EXPECT_EQ(std::count(events.begin(), events.end(), "stopped"), 1);
    // The sound continues across the pause: nothing was taken while it lasted.
    for (std::size_t i = 0; i < recording.samples.size(); ++i)
        ASSERT_EQ(recording.samples[i], pelmo::test::rampSample(static_cast<int>(i))) << i;
}

// The thread gets to a command when the machine lets it: the sound still starts, pauses and ends
// at the time each command was given.
TEST_F(AudioInputQueueTest, EachCommandTakesEffectAtTheTimeItWasGiven)
{
    // On a virtual clock, how much sound is taken depends on when each command was given, not on
    // when the capture thread gets to it.
    platform::VirtualClock clock;
    ASSERT_TRUE(platform::Microphone::shared().useSoundFile(folder_ / "ramp.wav"));
    Recording recording;
    auto queue = makeQueue(recording);
    queue->enqueueBuffer(queue->allocateBuffer(1 << 20));
    queue->enqueueBuffer(queue->allocateBuffer(1 << 20));
    auto& main = platform::RunLoop::main();
    queue->start();
    main.runFor(1.0);
    queue->pause();
    main.runFor(2.0);
    queue->start();
    main.runFor(0.5);
    queue->stop();
    main.runFor(1.0);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] {
        const auto events = recording.eventsSoFar();
        return !events.empty() && events.back() == "stopped";
    }));
    // Held while checking, so the capture thread cannot append meanwhile.
    std::lock_guard guard(recording.mutex);
    // 1.0 s before the pause plus 0.5 s after resuming is 1.5 s, which at 16000 samples a second
    // is 24000. The two paused seconds add nothing.
    EXPECT_EQ(recording.samples.size(), 24000u);
    for (std::size_t i = 0; i < recording.samples.size(); ++i)
        ASSERT_EQ(recording.samples[i], pelmo::test::rampSample(static_cast<int>(i))) << i;
}

TEST_F(AudioInputQueueTest, MetersTheLevelOfTheSound)
{
    // A 440 Hz tone at amplitude 0.5.
    platform::Microphone::shared().useTone(440, 0.5);
    Recording recording;
    auto queue = makeQueue(recording);
    queue->enqueueBuffer(queue->allocateBuffer(3200));
    queue->setLevelMetering(true);
    queue->start();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return queue->levels()[0].peakPower > 0.4f; }));
    const auto levels = queue->levels();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_NEAR(levels[0].peakPower, 0.5, 0.02);
    // A sine's root mean square is its peak over the square root of two: 0.5 / 1.414 is about
    // 0.354.
    EXPECT_NEAR(levels[0].averagePower, 0.5 / std::sqrt(2.0), 0.05);
    queue->stop();
}

TEST_F(AudioInputQueueTest, OffersOnlySoundTheMicrophoneGives)
{
    AudioStreamFormat floats = monoPCM16k();
    floats.formatFlags = AudioStreamFormat::kFlagIsFloat;
    // Float samples are refused, and so is a missing callback. Both give a null queue.
    EXPECT_FALSE(AudioInputQueue::create(floats, [](auto&, auto, auto) {}));
    EXPECT_FALSE(AudioInputQueue::create(monoPCM16k(), nullptr));
}

}
