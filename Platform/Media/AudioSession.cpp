/*
 * Keeps the shared session's state under one mutex and turns injected interruptions into listener
 * calls. beginInterruption and endInterruption change the flags under the lock, then call tell
 * after releasing it. A repeated begin or end returns early, so the listener hears each change
 * once. While interrupted, setActive(true) fails, so activation has to wait for End.
 */
#include "Platform/Media/AudioSession.h"

#include "Platform/Foundation/Singleton.h"

namespace platform {

AudioSession& AudioSession::shared()
{
    static Singleton<AudioSession> instance;
    return instance.reference([] { return std::shared_ptr<AudioSession>(new AudioSession()); });
}

void AudioSession::initialize(InterruptionListener listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void AudioSession::setCategory(AudioSessionCategory category)
{
    std::lock_guard lock(mutex_);
    category_ = category;
}

AudioSessionCategory AudioSession::category() const
{
    std::lock_guard lock(mutex_);
    return category_;
}

bool AudioSession::setActive(bool active)
{
    std::lock_guard lock(mutex_);
    // Deactivating always succeeds; only activation is refused during an interruption.
    if (active && interrupted_)
        return false;
    active_ = active;
    return true;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

bool AudioSession::isOtherAudioPlaying() const
{
    std::lock_guard lock(mutex_);
    return otherAudioPlaying_;
}

void AudioSession::setOtherAudioPlaying(bool playing)
{
    std::lock_guard lock(mutex_);
    otherAudioPlaying_ = playing;
}

void AudioSession::beginInterruption()
{
    {
        std::lock_guard lock(mutex_);
        if (interrupted_)
            return;
        interrupted_ = true;
        // Forced inactive here, and End does not restore it, so the listener must call
        // setActive(true) itself.
        active_ = false;
    }
    tell(AudioInterruptionState::Begin);
}

void AudioSession::endInterruption()
{
    {
        std::lock_guard lock(mutex_);
        if (!interrupted_)
            return;
        interrupted_ = false;
    }
    tell(AudioInterruptionState::End);
}

bool AudioSession::isInterrupted() const
{
    std::lock_guard lock(mutex_);
    return interrupted_;
}

// The listener runs unlocked: it calls back into the session.
void AudioSession::tell(AudioInterruptionState state)
{
    InterruptionListener listener;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called on the copy, so initialize may replace the listener
        // while this one runs.
        listener = listener_;
    }
    if (listener)
        listener(state);
}

}
