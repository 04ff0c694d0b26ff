#pragma once

#include <functional>
#include <mutex>

namespace platform {

enum class AudioSessionCategory { AmbientSound, SoloAmbientSound, MediaPlayback, RecordAudio, PlayAndRecord };
enum class AudioInterruptionState { Begin, End };

// The device's audio routing as the application sees it. There is no sound hardware behind it:
// whether other audio plays and when a call interrupts are set by a test or the simulator,
// and an interruption reaches the listener on the thread that injects it.
class AudioSession {
public:
    using InterruptionListener = std::function<void(AudioInterruptionState state)>;

    static AudioSession& shared();

    // Once per process on the handset; here a second call replaces the listener.
    void initialize(InterruptionListener listener);
    void setCategory(AudioSessionCategory category);
    AudioSessionCategory category() const;
    // Activation fails while an interruption lasts.
    [[nodiscard]] bool setActive(bool active);
    bool isActive() const;
    bool isOtherAudioPlaying() const;

    // What the outside world does.
    void setOtherAudioPlaying(bool playing);
    // A call or an alarm takes the audio: the session goes inactive and the listener hears Begin;
    // at the end the listener hears End and may activate the session again.
    void beginInterruption();
    void endInterruption();
    bool isInterrupted() const;

private:
    AudioSession() = default;
    void tell(AudioInterruptionState state);

    mutable std::mutex mutex_;
    InterruptionListener listener_;
    AudioSessionCategory category_ = AudioSessionCategory::SoloAmbientSound;
    bool active_ = false;
    bool otherAudioPlaying_ = false;
    bool interrupted_ = false;
};

}
