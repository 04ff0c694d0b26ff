/*
 * Backs AudioPlayer with a header read at creation and a process-wide list of plays. create
 * measures the duration with libsndfile, play stamps the start on the Clock and appends a record,
 * and isPlaying compares elapsed clock time with the looped length. The list sits behind one
 * mutex, so played and clearPlayed may run on other threads while play appends.
 */
#include "Platform/Media/AudioPlayer.h"

#include "Platform/Foundation/Clock.h"

#include <sndfile.h>

namespace platform {

namespace {

std::mutex playedMutex;
// Function-local static built on first use; every access holds playedMutex.
std::vector<AudioPlayer::Played>& playedList()
{
    static std::vector<AudioPlayer::Played> list;
    return list;
}

double clockSeconds()
{
    return Clock::seconds(Clock::now().time_since_epoch());
}

}

std::shared_ptr<AudioPlayer> AudioPlayer::create(const std::filesystem::path& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return nullptr;
    sf_close(file);
    if (info.samplerate <= 0)
        return nullptr;
    // Duration is frames over rate, e.g. 44100 frames at 22050 Hz gives 2 seconds.
    return std::make_shared<AudioPlayer>(path, static_cast<double>(info.frames) / info.samplerate);
}

AudioPlayer::AudioPlayer(std::filesystem::path path, double duration)
    : path_(std::move(path))
    , duration_(duration)
{
}

void AudioPlayer::play()
{
    playing_ = true;
    startedAt_ = clockSeconds();
    std::lock_guard lock(playedMutex);
    playedList().push_back({ path_.filename().string(), volume_, numberOfLoops_ });
}

bool AudioPlayer::isPlaying() const
{
    // A negative loop count plays until stopped.
    if (!playing_ || numberOfLoops_ < 0)
        return playing_;
    // Example: 2 s of sound with one loop lasts 2 * (1 + 1) = 4 s; playing_ stays true after that,
    // but this reports false.
    return clockSeconds() - startedAt_ < duration_ * (numberOfLoops_ + 1);
}

std::vector<AudioPlayer::Played> AudioPlayer::played()
{
    std::lock_guard lock(playedMutex);
    // A copy taken under the lock, so the caller iterates without holding it.
    return playedList();
}

void AudioPlayer::clearPlayed()
{
    std::lock_guard lock(playedMutex);
    playedList().clear();
}

}
