/*
 * Keeps one prepared audio player for each self-timer sound name, made from the bundle file that
 * the fixed name table gives. The shared instance prepares both tick sounds when it is first made.
 * Playing looks a sound up by name and sets its volume and loop count. Stopping a playing sound
 * also removes its player, so it must be prepared again before it plays.
 */
#include "Classes/CaptureController/VKSoundController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Media/AudioPlayer.h"

#include <array>
#include <utility>

namespace {

// Only these two names have a file; any other name prepares nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> soundFiles { {
    { "TimerSound", "tick.aiff" },
    { "TimerLongSound", "tick_long.aiff" },
} };

}

std::shared_ptr<VKSoundController> VKSoundController::sharedSoundController()
{
    static platform::Singleton<VKSoundController> instance;
    return instance.get([] {
        auto controller = std::make_shared<VKSoundController>();
        controller->preparePlayingSoundAtVolume("TimerSound", 1.0f);
        controller->preparePlayingSoundAtVolume("TimerLongSound", 1.0f);
        return controller;
    });
}

void VKSoundController::preparePlayingSoundAtVolume(std::string_view name, float)
{
    for (const auto& [soundName, file] : soundFiles) {
        if (soundName != name)
            continue;
        auto player = platform::AudioPlayer::create(platform::Bundle::main().pathForResource(file, ""));
        // A missing or unreadable file also removes any player stored earlier under the name.
        if (!player) {
            mSoundInfo_.erase(std::string(name));
            return;
        }
        player->prepareToPlay();
        mSoundInfo_.insert_or_assign(std::string(name), std::move(player));
    }
}

void VKSoundController::playSoundInLoopWithVolume(std::string_view name, std::int32_t loops, float volume)
{
    auto found = mSoundInfo_.find(name);
    if (found == mSoundInfo_.end())
        return;
    found->second->setVolume(volume);
    found->second->setNumberOfLoops(loops);
    found->second->play();
}

bool VKSoundController::stopIfPlaying(std::string_view name)
{
    auto found = mSoundInfo_.find(name);
    if (found == mSoundInfo_.end() || !found->second->isPlaying())
        return false;
    found->second->stop();
    mSoundInfo_.erase(found);
    return true;
}
