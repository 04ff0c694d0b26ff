#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Plays a sound file. There is no sound device: each play is recorded (file name, volume and
// loops), so that a test or a person at the simulator can see what was heard and in which
// order. A sound plays for its file's duration times its loops plus one, on the Clock. Main
// thread only.
class AudioPlayer {
public:
    struct Played {
        std::string fileName;
        float volume = 1.0f;
        int numberOfLoops = 0;
    };

    // Empty when the file is not a readable sound.
    static std::shared_ptr<AudioPlayer> create(const std::filesystem::path& path);

    bool prepareToPlay() { return true; }
    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const;
    float volume() const { return volume_; }
    void setVolume(float volume) { volume_ = volume; }
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops) { numberOfLoops_ = loops; }
    double duration() const { return duration_; }

    // Every play since the last clearPlayed, oldest first. Safe from any thread.
    static std::vector<Played> played();
    static void clearPlayed();

    AudioPlayer(std::filesystem::path path, double duration);

private:
    std::filesystem::path path_;
    double duration_ = 0.0;
    float volume_ = 1.0f;
    int numberOfLoops_ = 0;
    bool playing_ = false;
    double startedAt_ = 0.0;
};

}
