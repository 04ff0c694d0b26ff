#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class AudioPlayer;
}

// The one player of the self-timer's ticks. Each sound is a prepared player kept under its
// name; a sound stopped while playing is dropped and must be prepared again before it plays.
// Main thread only, apart from the making of the instance.
class VKSoundController {
public:
    static std::shared_ptr<VKSoundController> sharedSoundController();

    // A player on the sound's file in the bundle, replacing an earlier one; the volume is given
    // when the sound plays. A name without a sound file leaves nothing stored.
    void preparePlayingSoundAtVolume(std::string_view name, float volume);
    // Loops 0 plays the sound once; nothing happens for a sound that is not prepared.
    void playSoundInLoopWithVolume(std::string_view name, std::int32_t loops, float volume);
    // Stops and drops a playing sound (YES); leaves one that is not playing where it is (NO).
    bool stopIfPlaying(std::string_view name);
    void prepareSoundsInitially() { }

    VKSoundController() = default;

private:
    std::map<std::string, std::shared_ptr<platform::AudioPlayer>, std::less<>> mSoundInfo_;
};
