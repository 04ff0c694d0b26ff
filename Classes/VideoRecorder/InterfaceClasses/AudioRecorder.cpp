/*
 * Records microphone audio into a CAF file through an input queue. createWithURL sets the PCM
 * format, makes the queue with callbacks that hold a raw pointer back to the recorder, and takes
 * the queue's own format. record enqueues buffers, creates the file the first time and starts the
 * queue; each filled buffer is written at the packet counter under fileLock_ and queued again
 * while the queue runs. When the owner has set stopping and the queue's running state changes, the
 * file gets the encoder cookie, is closed, and the delegate is told.
 */
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorder.h"

#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorderDelegate.h"

platform::AudioStreamFormat AudioRecorder::setupAudioFormat(std::uint32_t formatID)
{
    platform::AudioStreamFormat format;
    format.sampleRate = 16000.0;
    format.formatID = formatID;
    format.channelsPerFrame = 1;
    if (formatID == platform::AudioStreamFormat::kLinearPCM) {
        format.formatFlags = platform::AudioStreamFormat::kFlagIsSignedInteger
            | platform::AudioStreamFormat::kFlagIsPacked;
        format.bytesPerPacket = 2;
        format.framesPerPacket = 1;
        format.bytesPerFrame = 2;
        format.bitsPerChannel = 16;
    }
    return format;
}

std::unique_ptr<AudioRecorder> AudioRecorder::createWithURL(const std::filesystem::path& url)
{
    auto recorder = std::unique_ptr<AudioRecorder>(new AudioRecorder(url));
    AudioRecorder* self = recorder.get();
    recorder->queueObject_ = platform::AudioInputQueue::create(recorder->audioFormat_,
        [self](platform::AudioInputQueue& queue, std::shared_ptr<platform::AudioQueueBuffer> buffer,
            std::uint32_t packets) { self->inputBuffer(queue, std::move(buffer), packets); });
    if (!recorder->queueObject_)
        return nullptr;
    // The format the queue reports replaces the one asked for, so the file and meters use what it
    // really records.
    recorder->audioFormat_ = recorder->queueObject_->streamFormat();
    recorder->queueObject_->setRunningListener(
        [self](platform::AudioInputQueue& queue) { self->runningChanged(queue); });
    // The meters are sized from the queue's channel count, which is why this comes after the
    // format is taken.
    recorder->enableLevelMetering();
    return recorder;
}

AudioRecorder::AudioRecorder(const std::filesystem::path& url)
{
    audioFormat_ = setupAudioFormat(platform::AudioStreamFormat::kLinearPCM);
    audioFileURL_ = url;
}

AudioRecorder::~AudioRecorder()
{
    // The queue's thread calls into this object, so it goes first.
    queueObject_.reset();
}

bool AudioRecorder::record()
{
    const bool created = setupRecording();
    queueObject_->start();
    return created;
}

bool AudioRecorder::setupRecording()
{
    // Each call to record enqueues three fresh 64 KiB buffers.
    for (std::uint32_t i = 0; i < bufferCount; ++i)
        queueObject_->enqueueBuffer(queueObject_->allocateBuffer(bufferBytes));
    std::lock_guard guard(fileLock_);
    startingPacketNumber_ = 0;
    if (!audioFileID_) {
        std::error_code ignored;
        // A failed removal, as when no file is there, is ignored; creation decides the outcome.
        std::filesystem::remove(audioFileURL_, ignored);
        audioFileID_ = platform::AudioFileWriter::createCAF(audioFileURL_, audioFormat_);
        if (!audioFileID_)
            return false;
        fileCreated_ = true;
        // The cookie is copied when the file is made and again when it is closed.
        copyEncoderMagicCookieToFileFromQueue(*audioFileID_, *queueObject_);
    }
    return true;
}

void AudioRecorder::pause()
{
    queueObject_->pause();
    queueObject_->flush();
}

void AudioRecorder::resume()
{
    queueObject_->start();
}

void AudioRecorder::stop()
{
    queueObject_->stop();
}

void AudioRecorder::copyEncoderMagicCookieToFileFromQueue(
    platform::AudioFileWriter& file, platform::AudioInputQueue& queue)
{
    const std::vector<std::uint8_t> cookie = queue.magicCookie();
    if (!cookie.empty())
        (void)file.setMagicCookie(cookie);
}

void AudioRecorder::inputBuffer(
    platform::AudioInputQueue& queue, std::shared_ptr<platform::AudioQueueBuffer> buffer, std::uint32_t packetCount)
{
    // A buffer with no packets writes nothing but is still re-enqueued below.
    if (packetCount > 0) {
        std::lock_guard guard(fileLock_);
        // A write that fails loses this buffer's sound; the recording goes on.
        if (audioFileID_
            && audioFileID_->writePackets(startingPacketNumber_, buffer->data.data(), buffer->byteSize, packetCount))
            incrementStartingPacketNumberBy(packetCount);
    }
    // Once the queue no longer runs, returned buffers are dropped rather than queued again.
    if (queue.isRunning())
        queue.enqueueBuffer(std::move(buffer));
}

void AudioRecorder::runningChanged(platform::AudioInputQueue& queue)
{
    // Running-state changes from start, pause and resume arrive here too and are ignored.
    if (!stopping_)
        return;
    {
        // The lock ends before the delegate is called, so the delegate runs without fileLock_
        // held.
        std::lock_guard guard(fileLock_);
        if (audioFileID_) {
            copyEncoderMagicCookieToFileFromQueue(*audioFileID_, queue);
            (void)audioFileID_->close();
        }
    }
    // With the delegate gone, the close happens unreported.
    if (const auto delegate = notificationDelegate_.lock())
        delegate->audioRecorderDidFinishRecording(*this);
}
