/*
 * Emulates a recording audio queue on its own thread. The owner hands in empty buffers and
 * commands, and the thread fills the buffers with microphone sound and returns full ones through
 * the callback. Each command is stamped with the clock when given, so the thread takes the frames
 * due up to that moment, not up to when it wakes. All shared state sits behind one mutex, which
 * the thread releases around callbacks and listener calls. The queue's destructor disposes the
 * Worker and joins the thread.
 */
#include "Platform/Media/AudioInputQueue.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Media/Microphone.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// How often the queue looks for new sound.
constexpr auto pollInterval = std::chrono::milliseconds(10);

} // namespace

// The queue's thread and everything it shares with the owner. The thread keeps it alive, so the
// owner may go away while a callback runs.
class AudioInputQueue::Worker : public std::enable_shared_from_this<Worker> {
public:
    enum class Command { Start, Pause, Flush, Stop, ReportRunning };

    // levels_ has one entry per channel from the start, so measure can index it directly.
    Worker(const AudioStreamFormat& format, InputCallback callback)
        : format_(format)
        , callback_(std::move(callback))
        , levels_(format.channelsPerFrame)
    {
    }

    // False when the system gives no thread for it.
    [[nodiscard]] bool run(AudioInputQueue& owner)
    {
        std::unique_lock lock(mutex_);
        // Set under the lock before the thread starts, so loop and every callback see it.
        owner_ = &owner;
        // The thread holds its own shared_ptr, so the Worker lasts as long as loop does.
        auto thread = Thread::start([self = shared_from_this()] { self->loop(); });
        if (!thread)
            return false;
        thread_ = std::move(*thread);
        return true;
    }

    void dispose()
    {
        std::thread thread;
        {
            std::lock_guard guard(mutex_);
            // Set under the lock. The thread checks it after every wait and before every callback,
            // so no new callback begins afterwards.
            disposed_ = true;
            thread = std::move(thread_);
        }
        wake_.notify_all();
        // When dispose is reached from a callback on the queue's own thread, it cannot join itself
        // and detaches instead. The loop then ends at its next check.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else if (thread.joinable())
            thread.join();
    }

    AudioStreamFormat format() const { return format_; }

    void setListener(RunningListener listener)
    {
        std::lock_guard guard(mutex_);
        listener_ = std::move(listener);
    }

    void enqueue(std::shared_ptr<AudioQueueBuffer> buffer)
    {
        if (!buffer)
            return;
        // A buffer handed in counts as empty, whatever it held before.
        buffer->byteSize = 0;
        std::lock_guard guard(mutex_);
        free_.push_back(std::move(buffer));
    }

    void command(Command next)
    {
        {
            std::lock_guard guard(mutex_);
            // Read under the lock, so that no sound the thread takes meanwhile is later than it.
            const auto at = Clock::now();
            // running_ turns on at once, not when the thread gets there. The ReportRunning queued
            // ahead of the Start tells the listener.
            if (next == Command::Start && !running_) {
                running_ = true;
                commands_.push_back({ Command::ReportRunning, at });
            }
            commands_.push_back({ next, at });
        }
        wake_.notify_all();
    }

    bool isRunning() const
    {
        std::lock_guard guard(mutex_);
        return running_;
    }

    void setMetering(bool enabled)
    {
        std::lock_guard guard(mutex_);
        metering_ = enabled;
    }

    std::vector<AudioLevel> levels() const
    {
        std::lock_guard guard(mutex_);
        return levels_;
    }

private:
    using Delivery = std::pair<std::shared_ptr<AudioQueueBuffer>, std::uint32_t>;
    struct Timed {
        Command command;
        Clock::TimePoint at;
    };

    void loop()
    {
        Thread::setName("audio queue");
        std::unique_lock lock(mutex_);
        while (!disposed_) {
            // Waits at most pollInterval, so with no commands the thread captures about every 10
            // ms.
            wake_.wait_for(lock, pollInterval, [this] { return disposed_ || !commands_.empty(); });
            if (disposed_)
                break;
            // Takes one command per turn, ahead of any capture, and captures only up to that
            // command's stamp.
            if (!commands_.empty()) {
                const Timed next = commands_.front();
                commands_.pop_front();
                obey(next, lock);
            } else if (capturing_) {
                capture(Clock::now(), lock);
            }
        }
    }

    // A command takes effect at the time it was given, however late the thread gets to it.
    void obey(Timed next, std::unique_lock<std::mutex>& lock)
    {
        switch (next.command) {
        case Command::Start:
            if (!capturing_) {
                capturing_ = true;
                // The frame count restarts at each start and is measured from the command's stamp.
                captureStart_ = next.at;
                framesCaptured_ = 0;
            }
            break;
        case Command::Pause:
            // Takes the sound up to the moment of the pause, then hands back the partly filled
            // buffer.
            capture(next.at, lock);
            capturing_ = false;
            handBackPartial(lock);
            break;
        case Command::Flush:
            handBackPartial(lock);
            break;
        case Command::Stop:
            if (capturing_)
                capture(next.at, lock);
            capturing_ = false;
            handBackPartial(lock);
            if (running_) {
                running_ = false;
                report(lock);
            }
            break;
        case Command::ReportRunning:
            report(lock);
            break;
        }
    }

    // Takes the sound due from the last look until `until` and fills buffers with it.
    void capture(Clock::TimePoint until, std::unique_lock<std::mutex>& lock)
    {
        const double elapsed = Clock::seconds(until - captureStart_);
        // Gives the frames owed since the start, less those already taken. For example, 0.105 s at
        // 44100 Hz is 4630 frames, so 220 are due after 4410 have been taken.
        const auto due = static_cast<std::int64_t>(elapsed * format_.sampleRate) - framesCaptured_;
        if (due <= 0)
            return;
        const std::uint32_t channels = format_.channelsPerFrame;
        samples_.resize(static_cast<std::size_t>(due) * channels);
        std::vector<std::int16_t> mono(static_cast<std::size_t>(due));
        // The microphone gives mono samples, and each is copied into every channel of its frame.
        Microphone::shared().read(mono.data(), mono.size(), format_.sampleRate);
        for (std::size_t frame = 0; frame < mono.size(); ++frame)
            std::fill_n(samples_.begin() + frame * channels, channels, mono[frame]);
        framesCaptured_ += due;
        if (metering_)
            measure();
        std::vector<Delivery> full;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples_.data());
        std::size_t left = samples_.size() * sizeof(std::int16_t);
        // Fills buffers from the front in whole frames. A buffer with less than a frame of room is
        // full and goes to the callback. Sound left over when no buffer is free is not kept,
        // because samples_ is refilled on the next call.
        while (left > 0 && !free_.empty()) {
            AudioQueueBuffer& buffer = *free_.front();
            const std::size_t room = buffer.data.size() - buffer.byteSize;
            const std::size_t taken = std::min(room - room % format_.bytesPerFrame, left);
            std::copy_n(bytes, taken, buffer.data.begin() + buffer.byteSize);
            buffer.byteSize += static_cast<std::uint32_t>(taken);
            bytes += taken;
            left -= taken;
            if (buffer.data.size() - buffer.byteSize < format_.bytesPerFrame) {
                // The packet count is the filled bytes divided by bytesPerPacket.
                full.emplace_back(free_.front(), buffer.byteSize / format_.bytesPerPacket);
                free_.pop_front();
            }
            if (taken == 0)
                break;
        }
        deliver(full, lock);
    }

    void measure()
    {
        const std::uint32_t channels = format_.channelsPerFrame;
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            double squares = 0;
            double peak = 0;
            std::size_t count = 0;
            for (std::size_t i = channel; i < samples_.size(); i += channels, ++count) {
                // Samples are scaled to [-1, 1). levels_ then holds the RMS and peak of the latest
                // capture for each channel.
                const double value = samples_[i] / 32768.0;
                squares += value * value;
                peak = std::max(peak, std::abs(value));
            }
            levels_[channel] = { static_cast<float>(std::sqrt(squares / std::max<std::size_t>(count, 1))),
                static_cast<float>(peak) };
        }
    }

    void handBackPartial(std::unique_lock<std::mutex>& lock)
    {
        // Only the front buffer can be partly filled, because capture fills the buffers in order.
        if (free_.empty() || free_.front()->byteSize == 0)
            return;
        std::vector<Delivery> partial { { free_.front(), free_.front()->byteSize / format_.bytesPerPacket } };
        free_.pop_front();
        deliver(partial, lock);
    }

    void deliver(const std::vector<Delivery>& buffers, std::unique_lock<std::mutex>& lock)
    {
        for (const auto& [buffer, packets] : buffers) {
            if (disposed_)
                return;
            // The lock is dropped around the callback so that it can call back into the queue, for
            // example to enqueue the buffer again.
            lock.unlock();
            callback_(*owner_, buffer, packets);
            lock.lock();
        }
    }

    void report(std::unique_lock<std::mutex>& lock)
    {
        if (disposed_ || !listener_)
            return;
        // Copied so that setRunningListener may replace the listener while it runs unlocked.
        RunningListener listener = listener_;
        lock.unlock();
        listener(*owner_);
        lock.lock();
    }

    const AudioStreamFormat format_;
    const InputCallback callback_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    AudioInputQueue* owner_ = nullptr;
    RunningListener listener_;
    std::deque<Timed> commands_;
    std::deque<std::shared_ptr<AudioQueueBuffer>> free_;
    std::vector<std::int16_t> samples_;
    std::vector<AudioLevel> levels_;
    bool disposed_ = false;
    bool running_ = false;
    bool capturing_ = false;
    bool metering_ = false;
    Clock::TimePoint captureStart_;
    std::int64_t framesCaptured_ = 0;
};

std::unique_ptr<AudioInputQueue> AudioInputQueue::create(const AudioStreamFormat& format, InputCallback callback)
{
    if (!format.isSigned16BitLinearPCM() || !callback || !Microphone::shared().isAccessGranted())
        return nullptr;
    auto queue = std::unique_ptr<AudioInputQueue>(
        new AudioInputQueue(std::make_shared<Worker>(format, std::move(callback))));
    // If no thread starts, the queue is destroyed here and its destructor disposes the worker.
    if (!queue->worker_->run(*queue))
        return nullptr;
    return queue;
}

AudioInputQueue::AudioInputQueue(std::shared_ptr<Worker> worker)
    : worker_(std::move(worker))
{
}

AudioInputQueue::~AudioInputQueue()
{
    worker_->dispose();
}

AudioStreamFormat AudioInputQueue::streamFormat() const
{
    return worker_->format();
}

void AudioInputQueue::setRunningListener(RunningListener listener)
{
    worker_->setListener(std::move(listener));
}

std::shared_ptr<AudioQueueBuffer> AudioInputQueue::allocateBuffer(std::uint32_t capacity) const
{
    // A buffer starts empty with the given capacity in bytes. The thread sees it only once it
    // passes through enqueueBuffer.
    auto buffer = std::make_shared<AudioQueueBuffer>();
    buffer->data.resize(capacity);
    return buffer;
}

void AudioInputQueue::enqueueBuffer(std::shared_ptr<AudioQueueBuffer> buffer)
{
    worker_->enqueue(std::move(buffer));
}

void AudioInputQueue::start()
{
    worker_->command(Worker::Command::Start);
}

void AudioInputQueue::pause()
{
    worker_->command(Worker::Command::Pause);
}

void AudioInputQueue::flush()
{
    worker_->command(Worker::Command::Flush);
}

void AudioInputQueue::stop()
{
    worker_->command(Worker::Command::Stop);
}

bool AudioInputQueue::isRunning() const
{
    return worker_->isRunning();
}

void AudioInputQueue::setLevelMetering(bool enabled)
{
    worker_->setMetering(enabled);
}

std::vector<AudioLevel> AudioInputQueue::levels() const
{
    return worker_->levels();
}

}
