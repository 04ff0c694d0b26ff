/*
 * Hands frames from a producer thread to a reader through a fixed ring of slots, each owning
 * either a finished frame buffer or a screen grab that the reader converts after taking it. Each
 * index step happens under lock_ together with the move of its slot, and each change bumps a
 * counter that waiting threads block on. reset must run before the producer and reader start;
 * finish then lets both drain out. Frame buffers come from an FFmpeg pool sized to the geometry's
 * frame size.
 */
#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"

#include "Platform/Foundation/Singleton.h"

#include <algorithm>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
}

FrameQueue& FrameQueue::shared()
{
    return *sharedQueue();
}

std::shared_ptr<FrameQueue> FrameQueue::sharedQueue()
{
    static platform::Singleton<FrameQueue> instance;
    return instance.get([] { return std::make_shared<FrameQueue>(); });
}

FrameQueue::FrameQueue() = default;

FrameQueue::~FrameQueue()
{
    // Clearing the slots first hands their pooled buffers back before the pool is released.
    for (Slot& slot : slots_)
        slot = {};
    av_buffer_pool_uninit(&pool_);
}

void FrameQueue::reset(const Settings& settings)
{
    // Old slots are swapped out under the lock and destroyed after it is released, so freeing
    // their frames and grabs holds up no other thread.
    std::array<Slot, slotCount> stale;
    {
        std::lock_guard guard(lock_);
        std::swap(stale, slots_);
        settings_ = settings;
        const int frameSize = settings.geometry.frameSize();
        // The pool is rebuilt only when the frame size changes; a zero size leaves no pool, and
        // makeBuffer then yields an empty FrameBuffer.
        if (frameSize != poolFrameSize_) {
            // Buffers still out keep the old pool alive until they come back.
            av_buffer_pool_uninit(&pool_);
            pool_ = frameSize > 0 ? av_buffer_pool_init(frameSize, nullptr) : nullptr;
            poolFrameSize_ = frameSize;
        }
        readIndex_.store(0, std::memory_order_release);
        writeIndex_.store(0, std::memory_order_release);
        isDone_.store(false, std::memory_order_release);
        anyFrameRead_ = false;
    }
    announceChange();
}

bool FrameQueue::conversionByProducer(bool doubleScaleScreen, bool readerMayConvert, bool deviceRecordsVideo)
{
    if (doubleScaleScreen)
        return false;
    // Example: no double scale and a reader that may convert gives deviceRecordsVideo; a reader
    // that may not convert gives true.
    return !readerMayConvert || deviceRecordsVideo;
}

void FrameQueue::setIsConvertedByProducer(bool converted)
{
    isConvertedByProducer_.store(converted, std::memory_order_release);
}

FrameBuffer FrameQueue::makeBuffer()
{
    std::lock_guard guard(lock_);
    return FrameBuffer(pool_ ? av_buffer_pool_get(pool_) : nullptr);
}

bool FrameQueue::publish(FrameBuffer frame, int repeatCount)
{
    return publishSlot({ std::move(frame), nullptr, repeatCount });
}

bool FrameQueue::publish(ScreenGrab grab, int repeatCount)
{
    return publishSlot({ FrameBuffer(), std::move(grab), repeatCount });
}

bool FrameQueue::publishSlot(Slot slot)
{
    if (!slot.frame && !slot.grab)
        return false;
    for (;;) {
        // The counter is sampled before the check, so a change announced between the check and the
        // wait makes the wait return at once.
        const std::uint32_t seen = changes_.load(std::memory_order_acquire);
        {
            std::lock_guard guard(lock_);
            if (isDone())
                return false;
            const int write = writeIndex();
            // One slot always stays empty so that equal indexes mean an empty ring: with read 0
            // the ring is full at write 499, 499 pending.
            if (pending(readIndex(), write) < slotCount - 1) {
                slots_[write] = std::move(slot);
                writeIndex_.store((write + 1) % slotCount, std::memory_order_release);
                break;
            }
        }
        changes_.wait(seen, std::memory_order_acquire);
    }
    announceChange();
    return true;
}

void FrameQueue::waitUntilPendingBelow(int count)
{
    for (;;) {
        const std::uint32_t seen = changes_.load(std::memory_order_acquire);
        if (isDone() || pendingCount() < count)
            return;
        changes_.wait(seen, std::memory_order_acquire);
    }
}

int FrameQueue::withdraw()
{
    std::vector<Slot> withdrawn;
    {
        std::lock_guard guard(lock_);
        if (!settings_.keepsLag)
            return 0;
        int write = writeIndex();
        // Example: 3 pending, nothing read yet, threshold 2 gives 2 withdrawn; 1 pending and
        // nothing read gives 0.
        const int withdrawable = pending(readIndex(), write) - (anyFrameRead_ ? 0 : 1);
        const int count = std::clamp(withdrawable, 0, settings_.lagThreshold);
        for (int i = 0; i < count; ++i) {
            write = (write + slotCount - 1) % slotCount;
            // The frames move out under the lock and are freed only when `withdrawn` goes out of
            // scope after unlocking.
            withdrawn.push_back(std::exchange(slots_[write], {}));
        }
        writeIndex_.store(write, std::memory_order_release);
    }
    announceChange();
    return static_cast<int>(withdrawn.size());
}

void FrameQueue::finish()
{
    isDone_.store(true, std::memory_order_release);
    announceChange();
}

FrameQueue::ReadResult FrameQueue::read(Packet& packet, const std::function<bool()>& shouldStop)
{
    Slot taken;
    FrameGeometry geometry;
    for (;;) {
        const std::uint32_t seen = changes_.load(std::memory_order_acquire);
        if (shouldStop && shouldStop())
            return ReadResult::Stopped;
        {
            std::lock_guard guard(lock_);
            const int read = readIndex();
            const int waiting = pending(read, writeIndex());
            const bool done = isDone();
            if (done && waiting == 0)
                return ReadResult::EndOfStream;
            // With keepsLag the newest frames stay unread until the recording is done, so that a
            // withdrawal always finds them still in the ring.
            const int leftUnread = settings_.keepsLag && !done ? settings_.lagThreshold : 0;
            if (waiting > leftUnread) {
                // Example: keepsLag with lagThreshold 2 and the recording not done, a frame is
                // taken only once 3 are pending.
                taken = std::exchange(slots_[read], {});
                anyFrameRead_ = true;
                geometry = settings_.geometry;
                readIndex_.store((read + 1) % slotCount, std::memory_order_release);
                break;
            }
        }
        changes_.wait(seen, std::memory_order_acquire);
    }
    announceChange();
    // Conversion runs after the lock is released, so the producer can keep publishing meanwhile.
    if (taken.grab) {
        // Converted here, one frame at a time, on a grab nobody else can reach any more.
        taken.frame = makeBuffer();
        convertQueuedFrame(geometry, taken.grab, taken.frame.data());
        taken.grab.reset();
    }
    packet.frame = std::move(taken.frame);
    packet.position = streamPosition_;
    // Example: repeatCount 2 with a 100-byte frame moves the next position on by 300 bytes.
    streamPosition_ += static_cast<std::int64_t>(taken.repeatCount + 1) * geometry.frameSize();
    return ReadResult::Frame;
}

void FrameQueue::wakeReader()
{
    announceChange();
}

int FrameQueue::pendingCount() const
{
    return pending(readIndex(), writeIndex());
}

FrameGeometry FrameQueue::geometry() const
{
    std::lock_guard guard(lock_);
    return settings_.geometry;
}

int FrameQueue::pending(int readIndex, int writeIndex)
{
    // Adding slotCount keeps the difference non-negative across the wrap: read 498, write 3 gives
    // 5.
    return (writeIndex - readIndex + slotCount) % slotCount;
}

void FrameQueue::announceChange()
{
    // The counter changes before the wake, so a woken waiter sees a value other than the one it
    // sampled.
    changes_.fetch_add(1, std::memory_order_acq_rel);
    changes_.notify_all();
}
