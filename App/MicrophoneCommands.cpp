/*
 * Provides the microphone command, which chooses what the shared Microphone supplies: silence, a
 * steady tone at half amplitude, or a sound file. It can also set whether the application is
 * granted access to the microphone. Arguments are matched by their count and first word, and
 * anything unmatched ends at the usage message.
 */
#include "App/MicrophoneCommands.h"

#include "App/Simulator.h"
#include "Platform/Media/Microphone.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

using Arguments = std::vector<std::string>;
using platform::Microphone;

namespace {

constexpr const char* MicrophoneUsage = "usage: microphone silence | microphone tone HZ | microphone file FILE.wav | "
                                        "microphone allowed | microphone denied";
// Loud enough for a level meter to show, with room left before clipping.
constexpr double ToneAmplitude = 0.5;
// Inclusive upper limit for HZ: 20000 passes, 20000.5 fails.
constexpr double HighestToneFrequency = 20000.0;

bool tone(Simulator& simulator, const std::string& frequencyText)
{
    char* end = nullptr;
    const double frequency = std::strtod(frequencyText.c_str(), &end);
    // The whole text must be a finite positive number. "440" passes; "440hz" leaves end at the h;
    // an empty text leaves end at the start; "inf" and "nan" parse but fail isfinite.
    if (end == frequencyText.c_str() || *end != '\0' || !std::isfinite(frequency) || frequency <= 0
        || frequency > HighestToneFrequency)
        return simulator.fail("microphone tone: HZ must be a number above 0 and at most 20000");
    Microphone::shared().useTone(frequency, ToneAmplitude);
    return true;
}

bool microphone(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() == 1 && arguments[0] == "silence") {
        Microphone::shared().useSilence();
        return true;
    }
    if (arguments.size() == 1 && (arguments[0] == "allowed" || arguments[0] == "denied")) {
        Microphone::shared().setAccessGranted(arguments[0] == "allowed");
        return true;
    }
    if (arguments.size() == 2 && arguments[0] == "tone")
        return tone(simulator, arguments[1]);
    if (arguments.size() == 2 && arguments[0] == "file") {
        // useSoundFile reports through its result whether the file could be used.
        if (!Microphone::shared().useSoundFile(std::filesystem::path(arguments[1])))
            return simulator.fail("microphone file: FILE must be a readable sound file");
        return true;
    }
    return simulator.fail(MicrophoneUsage);
}

}

std::vector<SimulatorCommand> microphoneCommands()
{
    return {
        { "microphone", "silence | tone HZ | file FILE.wav | allowed | denied",
            "what the microphone hears: nothing, a steady tone, or a sound file played once; or whether the person "
            "lets the application use it",
            { "microphone tone 440", "microphone file /tmp/speech.wav", "microphone silence", "microphone denied" },
            microphone },
    };
}
