/*
 * Gives the shared audio-queue state a running check and level meters, which enableLevelMetering
 * sizes to one per channel and audioLevels refreshes from the queue on each read.
 */
#include "Classes/VideoRecorder/InterfaceClasses/AudioQueueObject.h"

AudioQueueObject::~AudioQueueObject() = default;

bool AudioQueueObject::isRunning() const
{
    return queueObject_ && queueObject_->isRunning();
}

void AudioQueueObject::enableLevelMetering()
{
    audioLevels_.assign(audioFormat_.channelsPerFrame, {});
    if (queueObject_)
        queueObject_->setLevelMetering(true);
}

const std::vector<platform::AudioLevel>& AudioQueueObject::audioLevels()
{
    // Until metering is enabled the vector stays empty and the queue is not asked.
    if (queueObject_ && !audioLevels_.empty())
        audioLevels_ = queueObject_->levels();
    return audioLevels_;
}
