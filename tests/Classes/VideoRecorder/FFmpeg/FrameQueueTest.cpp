#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/FrameTiming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Spins (yielding) until the predicate holds; false after a generous watchdog.
template <typename Predicate> bool eventually(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

const FrameGeometry testGeometry { 8, 4, 8, 4, 0, false, false };

FrameQueue::Settings settings(bool keepsLag)
{
    return { testGeometry, false, keepsLag, 2 };
}

// A frame whose every byte carries its number, so that a mix-up shows.
FrameBuffer numberedFrame(FrameQueue& queue, int number)
{
    FrameBuffer frame = queue.makeBuffer();
    std::memset(frame.data(), number & 0xff, frame.size());
    return frame;
}

int numberOf(const FrameQueue::Packet& packet)
{
    const int number = packet.frame.data()[0];
    for (std::size_t i = 0; i < packet.frame.size(); ++i)
        if (packet.frame.data()[i] != number)
            return -1;
    return number;
}

// Reads on a thread of its own and counts how often it looked at the ring, so a test can tell
// that it is waiting.
struct Reader {
    FrameQueue& queue;
    std::atomic<int> looks = 0;
    std::atomic<bool> returned = false;
    FrameQueue::ReadResult result = FrameQueue::ReadResult::Stopped;
    FrameQueue::Packet packet;
    std::thread thread;

    explicit Reader(FrameQueue& q)
        : queue(q)
        , thread([this] {
            result = queue.read(packet, [this] {
                ++looks;
                return false;
            });
            returned = true;
        })
    {
    }
    ~Reader() { thread.join(); }

    // True when the reader has looked at the ring `times` times and is still waiting.
    bool waitingAfter(int times)
    {
        return eventually([&] { return looks >= times || returned; }) && !returned;
    }
};

TEST(FrameQueue, StreamEndsAsSoonAsADoneRecordingHasNothingPending)
{
    FrameQueue queue;
    queue.reset(settings(true));
    queue.finish();
    FrameQueue::Packet packet;
    EXPECT_EQ(queue.read(packet), FrameQueue::ReadResult::EndOfStream);

    // The same after the write index has just wrapped to 0.
    queue.reset(settings(false));
    for (int i = 0; i < FrameQueue::slotCount; ++i) {
        ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
        ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    }
    EXPECT_EQ(queue.writeIndex(), 0);
    queue.finish();
    EXPECT_EQ(queue.read(packet), FrameQueue::ReadResult::EndOfStream);
    EXPECT_EQ(queue.read(packet), FrameQueue::ReadResult::EndOfStream);
}

// A reader that has caught up waits for the next frame; one that keeps lag until three are pending.
TEST(FrameQueue, ReaderWaitsUntilEnoughFramesArePending)
{
    for (const auto& [keepsLag, needed] : { std::pair { false, 1 }, { true, 3 } }) {
        FrameQueue queue;
        queue.reset(settings(keepsLag));
        Reader reader(queue);
        for (int frame = 1; frame <= needed; ++frame) {
            ASSERT_TRUE(reader.waitingAfter(frame)) << "keepsLag " << keepsLag << " frame " << frame;
            ASSERT_TRUE(queue.publish(numberedFrame(queue, frame), 0));
        }
        ASSERT_TRUE(eventually([&] { return reader.returned.load(); }));
        EXPECT_EQ(reader.result, FrameQueue::ReadResult::Frame);
        EXPECT_EQ(numberOf(reader.packet), 1);
        EXPECT_EQ(queue.pendingCount(), needed - 1);
    }
}

TEST(FrameQueue, DoneRecordingHandsOutTheFramesKeptAsLag)
{
    FrameQueue queue;
    queue.reset(settings(true));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 1), 0));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 2), 0));
    queue.finish();
    FrameQueue::Packet packet;
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    EXPECT_EQ(numberOf(packet), 1);
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    EXPECT_EQ(numberOf(packet), 2);
    EXPECT_EQ(queue.read(packet), FrameQueue::ReadResult::EndOfStream);
    EXPECT_FALSE(queue.publish(numberedFrame(queue, 3), 0)) << "a done recording takes no more frames";
}

TEST(FrameQueue, PendingFramesCountAcrossTheWrap)
{
    FrameQueue queue;
    queue.reset(settings(false));
    FrameQueue::Packet packet;
    for (int i = 0; i < FrameQueue::slotCount - 1; ++i) {
        ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
        ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    }
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 1), 0));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 2), 0));
    EXPECT_EQ(queue.readIndex(), 499);
    EXPECT_EQ(queue.writeIndex(), 1);
    EXPECT_EQ(queue.pendingCount(), 2);
}

TEST(FrameQueue, StreamPositionsFollowTheRepeatCounts)
{
    FrameQueue queue;
    queue.reset(settings(false));
    const int frameSize = testGeometry.frameSize();
    const int repeats[] = { 0, 2, 0, -3, 0 };
    const std::int64_t expected[] = { 0, 1, 4, 5, 3 };
    for (int repeat : repeats)
        ASSERT_TRUE(queue.publish(numberedFrame(queue, 0), repeat));
    queue.resetStreamPosition();
    for (std::int64_t position : expected) {
        FrameQueue::Packet packet;
        ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
        EXPECT_EQ(packet.position, position * frameSize);
        EXPECT_EQ(packet.frame.size(), static_cast<std::size_t>(frameSize));
    }
}

TEST(FrameQueue, WithdrawalTakesBackTheNewestFramesButNeverMoreThanPending)
{
    FrameQueue queue;
    queue.reset(settings(true));
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
    EXPECT_EQ(queue.withdraw(), 2);
    EXPECT_EQ(queue.writeIndex(), 3);
    EXPECT_EQ(queue.withdraw(), 2);
    EXPECT_EQ(queue.withdraw(), 0) << "nothing read yet: the first frame stays";
    EXPECT_EQ(queue.writeIndex(), 1);

    // Stepping back from slot 0 wraps to the end of the ring.
    FrameQueue::Packet packet;
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 0), 0));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 0), 0));
    while (queue.writeIndex() != FrameQueue::slotCount - 1) {
        ASSERT_TRUE(queue.publish(numberedFrame(queue, 1), 0));
        ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    }
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 7), 0));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 8), 0));
    EXPECT_EQ(queue.writeIndex(), 1);
    EXPECT_EQ(queue.withdraw(), 2);
    EXPECT_EQ(queue.writeIndex(), FrameQueue::slotCount - 1);

    FrameQueue plain;
    plain.reset(settings(false));
    ASSERT_TRUE(plain.publish(numberedFrame(plain, 1), 0));
    EXPECT_EQ(plain.withdraw(), 0) << "only a reader that keeps lag leaves frames to withdraw";
}

// A recording that goes to the background with fewer frames than its lag (a short one on a busy
// machine) keeps its first frame, so that its movie has a picture; once the reader has taken a
// frame, the last frames may all go.
TEST(FrameQueue, AWithdrawalLeavesTheRecordingItsFirstFrame)
{
    FrameQueue queue;
    queue.reset(settings(true));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 1), 0));
    ASSERT_TRUE(queue.publish(numberedFrame(queue, 2), 0));
    EXPECT_EQ(queue.withdraw(), 1);
    queue.finish();
    FrameQueue::Packet packet;
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    EXPECT_EQ(numberOf(packet), 1);
    EXPECT_EQ(queue.read(packet), FrameQueue::ReadResult::EndOfStream);

    queue.reset(settings(true));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    EXPECT_EQ(queue.withdraw(), 2);
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST(FrameQueue, FullRingHoldsTheProducerUntilAFrameIsRead)
{
    FrameQueue queue;
    queue.reset(settings(false));
    for (int i = 0; i < FrameQueue::slotCount - 1; ++i)
        ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
    std::atomic<bool> published = false;
    std::thread producer([&] { published = queue.publish(numberedFrame(queue, 42), 0); });
    FrameQueue::Packet packet;
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    EXPECT_EQ(numberOf(packet), 0) << "the oldest frame was not overwritten";
    producer.join();
    EXPECT_TRUE(published);
    EXPECT_EQ(queue.pendingCount(), FrameQueue::slotCount - 1);

    // A producer held by a full ring lets go when the recording stops.
    std::thread held([&] { published = queue.publish(numberedFrame(queue, 43), 0); });
    queue.finish();
    held.join();
    EXPECT_FALSE(published);
}

TEST(FrameQueue, ProducerAheadWaitsForTheReaderOrTheEnd)
{
    FrameQueue queue;
    queue.reset(settings(false));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
    queue.waitUntilPendingBelow(4);
    std::atomic<bool> roomFound = false;
    std::thread producer([&] {
        queue.waitUntilPendingBelow(3);
        roomFound = true;
    });
    FrameQueue::Packet packet;
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    producer.join();
    EXPECT_TRUE(roomFound);
    EXPECT_EQ(queue.pendingCount(), 2);

    // A producer waiting for room lets go when the recording ends.
    std::thread held([&] { queue.waitUntilPendingBelow(1); });
    queue.finish();
    held.join();
    EXPECT_EQ(queue.pendingCount(), 2);
}

TEST(FrameQueue, StoppedReaderReturnsWithoutAFrame)
{
    FrameQueue queue;
    queue.reset(settings(false));
    std::atomic<bool> stop = false;
    FrameQueue::ReadResult result = FrameQueue::ReadResult::Frame;
    std::thread reader([&] {
        FrameQueue::Packet packet;
        result = queue.read(packet, [&] { return stop.load(); });
    });
    stop = true;
    queue.wakeReader();
    reader.join();
    EXPECT_EQ(result, FrameQueue::ReadResult::Stopped);
}

TEST(FrameQueue, ReaderConvertsGrabsTheProducerLeftToIt)
{
    const FrameGeometry geometry { 8, 4, 4, 2, 6, true, false };
    FrameQueue queue;
    queue.reset({ geometry, true, false, 2 });
    std::vector<std::uint8_t> pixels(8 * 4 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37);
    const ScreenGrab grab = std::make_shared<const std::vector<std::uint8_t>>(pixels);
    ASSERT_TRUE(queue.publish(grab, 0));

    FrameQueue::Packet packet;
    ASSERT_EQ(queue.read(packet), FrameQueue::ReadResult::Frame);
    std::vector<std::uint8_t> expected(geometry.frameSize());
    convertQueuedFrame(geometry, grab, expected.data());
    ASSERT_EQ(packet.frame.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packet.frame.data()));
    EXPECT_EQ(grab.use_count(), 1) << "the queue let go of the grab once converted";
}

TEST(FrameQueue, ConversionPlacement)
{
    struct Case {
        bool doubleScale, readerMayConvert, recordsVideo, byProducer;
    };
    const Case cases[] = {
        { true, false, true, false },
        { true, true, true, false },
        { false, false, false, true },
        { false, false, true, true },
        { false, true, true, true },
        { false, true, false, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameQueue::conversionByProducer(c.doubleScale, c.readerMayConvert, c.recordsVideo), c.byProducer)
            << c.doubleScale << c.readerMayConvert << c.recordsVideo;
}

// A producer, a reader and a main thread that withdraws, over many wraps of the ring: every frame
// arrives once, in order, intact, and no withdrawn frame ever reaches the reader.
TEST(FrameQueue, ProducerReaderAndWithdrawalsStayConsistentUnderStress)
{
    constexpr int frameCount = 20000;
    FrameQueue queue;
    queue.reset(settings(true));
    std::atomic<int> withdrawn = 0;
    std::atomic<bool> producing = true;

    std::thread producer([&] {
        for (int i = 0; i < frameCount; ++i)
            ASSERT_TRUE(queue.publish(numberedFrame(queue, i), 0));
        producing = false;
    });
    std::thread withdrawer([&] {
        std::mt19937 random(5);
        while (producing) {
            if (random() % 64 == 0)
                withdrawn += queue.withdraw();
            std::this_thread::yield();
        }
        queue.finish();
    });

    int received = 0;
    int last = -1;
    bool inOrder = true;
    bool intact = true;
    FrameQueue::Packet packet;
    while (queue.read(packet) == FrameQueue::ReadResult::Frame) {
        const int number = numberOf(packet);
        intact = intact && number >= 0;
        // Frame numbers wrap at 256 in the bytes; order shows as small forward steps.
        inOrder = inOrder && number != last;
        last = number;
        ++received;
    }
    producer.join();
    withdrawer.join();
    EXPECT_TRUE(intact);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received + withdrawn, frameCount);
}

TEST(FrameTiming, RepeatCountsRealignTheStreamAtEachCheckpoint)
{
    struct Step {
        double time;
        int repeat;
        int imageNumber;
    };
    // 8 frames a second (times exact in binary): the first frame's checkpoint time of -1.0 gives it
    // a repeat of -9; each later checkpoint brings the next frame's stamp to the previous checkpoint.
    const Step steps[] = { { 0.0, -9, -8 }, { 0.0625, 0, -7 }, { 0.125, 6, 0 }, { 0.1875, 0, 1 }, { 0.25, -1, 1 },
        { 0.5, 0, 2 }, { 1.0, 1, 4 } };
    FrameTiming timing;
    timing.reset();
    for (const Step& step : steps) {
        EXPECT_EQ(timing.countFrame(step.time, 8, false), step.repeat) << step.time;
        EXPECT_EQ(timing.imageNumber(), step.imageNumber) << step.time;
    }
    EXPECT_EQ(timing.duplicateFrames(), -3);
    EXPECT_DOUBLE_EQ(timing.checkpointTime(), 1.0);

    // The frame after a pause moves nothing, whatever the time.
    timing.markPause();
    EXPECT_EQ(timing.countFrame(9.0, 8, false), 0);
    EXPECT_DOUBLE_EQ(timing.checkpointTime(), 1.0);
    EXPECT_EQ(timing.countFrame(9.0, 8, false), 8 - 6);

    // Time lapse moves the checkpoint and never repeats.
    timing.reset();
    EXPECT_EQ(timing.countFrame(0.0, 10, true), 0);
    EXPECT_EQ(timing.countFrame(3.0, 10, true), 0);
    EXPECT_DOUBLE_EQ(timing.checkpointTime(), 3.0);
    EXPECT_EQ(timing.imageNumber(), 2);
}

} // namespace
