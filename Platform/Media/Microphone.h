#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The handset's microphone, fed by a test or the simulator: silence until told otherwise, a
// steady tone, or the sound of a file (mixed to one channel, played once, then silence). Sound
// continues from where it was between recordings, as a real room would.
class Microphone {
public:
    static Microphone& shared();

    void useSilence();
    // `amplitude` from 0 to 1 of full scale.
    void useTone(double frequency, double amplitude);
    // Any file libsndfile reads (WAV, AIFF, CAF, ...); false when it cannot be read.
    [[nodiscard]] bool useSoundFile(const std::filesystem::path& path);

    // Whether the person let the application hear the microphone; while not, no input queue opens.
    bool isAccessGranted() const { return accessGranted_.load(std::memory_order_acquire); }
    void setAccessGranted(bool granted) { accessGranted_.store(granted, std::memory_order_release); }

    // The next `count` mono samples at `sampleRate`. Safe from any thread.
    void read(std::int16_t* samples, std::size_t count, double sampleRate);

private:
    Microphone() = default;

    std::atomic<bool> accessGranted_ = true;
    std::mutex mutex_;
    enum class Source { Silence, Tone, File } source_ = Source::Silence;
    double frequency_ = 0;
    double amplitude_ = 0;
    double phase_ = 0;
    std::vector<float> fileSamples_;
    double fileRate_ = 0;
    double filePosition_ = 0;
};

}
