/*
 * Makes up the microphone's sound. The setters choose silence, a tone or a file's samples under
 * the mutex, and read turns the chosen source into 16-bit samples at the caller's rate, keeping
 * the phase and the file position between calls.
 */
#include "Platform/Media/Microphone.h"

#include "Platform/Foundation/Singleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <sndfile.h>

namespace platform {

Microphone& Microphone::shared()
{
    static Singleton<Microphone> instance;
    // The constructor is private, so the instance is made with new here rather than with
    // make_shared.
    return instance.reference([] { return std::shared_ptr<Microphone>(new Microphone()); });
}

void Microphone::useSilence()
{
    std::lock_guard guard(mutex_);
    source_ = Source::Silence;
}

void Microphone::useTone(double frequency, double amplitude)
{
    std::lock_guard guard(mutex_);
    source_ = Source::Tone;
    frequency_ = frequency;
    amplitude_ = std::clamp(amplitude, 0.0, 1.0);
    phase_ = 0;
}

bool Microphone::useSoundFile(const std::filesystem::path& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t frames = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // The count actually read, not info.frames, sizes the result, so a short read keeps only what
    // was read.
    std::vector<float> mono(static_cast<std::size_t>(frames));
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        float sum = 0;
        for (int channel = 0; channel < info.channels; ++channel)
            sum += interleaved[frame * info.channels + channel];
        // Channels are averaged: a stereo pair of 0.5 and -0.5 becomes 0.
        mono[frame] = sum / info.channels;
    }
    std::lock_guard guard(mutex_);
    source_ = Source::File;
    fileSamples_ = std::move(mono);
    fileRate_ = info.samplerate;
    filePosition_ = 0;
    return true;
}

void Microphone::read(std::int16_t* samples, std::size_t count, double sampleRate)
{
    std::lock_guard guard(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
        double value = 0;
        if (source_ == Source::Tone) {
            value = amplitude_ * std::sin(phase_);
            // The phase wraps at 2π; at 441 Hz and a rate of 44100, each sample adds 2π/100.
            phase_ = std::fmod(phase_ + 2 * std::numbers::pi * frequency_ / sampleRate, 2 * std::numbers::pi);
        } else if (source_ == Source::File) {
            const auto index = static_cast<std::size_t>(filePosition_);
            if (index < fileSamples_.size())
                value = fileSamples_[index];
            // This steps through the file at the ratio of the rates, taking the sample at or below
            // the position: a 22050 Hz file read at 44100 gives each sample twice, and past the
            // end it gives silence.
            filePosition_ += fileRate_ / sampleRate;
        }
        // 16-bit sound read from a file comes back exactly.
        samples[i] = static_cast<std::int16_t>(std::clamp(std::lrint(value * 32768), -32768L, 32767L));
    }
}

}
