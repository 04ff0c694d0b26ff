/*
 * Drives the simulator's `microphone` command and then reads the shared Microphone directly to
 * check what it produces: a tone, the samples of a WAV file, or silence. Each test feeds command
 * lines to Simulator::execute and checks the boolean result before reading samples through `hear`.
 * One test switches microphone access off and on, and checks that AudioInputQueue::create follows
 * it. Because the Microphone is a process-wide singleton, the fixture's destructor puts it back to
 * silence with access granted so that no test inherits another's sound.
 */
#include "App/Simulator.h"

#include "Platform/Media/AudioInputQueue.h"
#include "Platform/Media/Microphone.h"
#include "Support/ExternalTools.h"
#include "Support/SoundFiles.h"
#include "Support/TestHome.h"

#include <cstdlib>
#include <sstream>

using namespace platform;

namespace {

class MicrophoneCommandsTest : public HomeTest {
protected:
    // Restores the shared microphone's state, since it outlives the fixture and a later test would
    // otherwise hear this one's tone or file, or find access denied.
    ~MicrophoneCommandsTest() override
    {
        Microphone::shared().useSilence();
        Microphone::shared().setAccessGranted(true);
    }

    bool run(const std::string& line) { return simulator.execute(line); }

    // Pulls `count` samples from the shared microphone at the given rate into a fresh buffer, so a
    // test sees exactly what an audio input would receive.
    static std::vector<std::int16_t> hear(std::size_t count, double sampleRate)
    {
        std::vector<std::int16_t> samples(count);
        Microphone::shared().read(samples.data(), count, sampleRate);
        return samples;
    }

    std::ostringstream out;
    Simulator simulator { out };
    pelmo::test::ScratchFolder scratch;
};

TEST_F(MicrophoneCommandsTest, TheMicrophoneHearsAToneAFileOrSilence)
{
    // 8000 samples at 8000 Hz make one second, and a 440 Hz sine changes sign twice per cycle, so
    // about 880 sign changes are expected; the tolerance of 2 allows for where the first and last
    // cycles are cut.
    ASSERT_TRUE(run("microphone tone 440"));
    const auto tone = hear(8000, 8000);
    int crossings = 0;
    for (std::size_t index = 1; index < tone.size(); ++index)
        crossings += (tone[index - 1] < 0) != (tone[index] < 0);
    EXPECT_NEAR(crossings, 880, 2);

    // The file holds 400 samples and is read at 16000 Hz; after those samples run out the
    // microphone gives silence, so sample 450 is 0.
    const auto wav = scratch / "ramp.wav";
    pelmo::test::writeRampWav(wav, 400);
    ASSERT_TRUE(run("microphone file " + wav.string()));
    const auto heard = hear(500, 16000);
    for (int index = 0; index < 400; ++index)
        ASSERT_NEAR(heard[static_cast<std::size_t>(index)], pelmo::test::rampSample(index), 1) << index;
    EXPECT_EQ(heard[450], 0);

    // A tone set just before `silence` must not leak through, so the check after it is all zeros.
    ASSERT_TRUE(run("microphone tone 440"));
    ASSERT_TRUE(run("microphone silence"));
    EXPECT_EQ(hear(100, 8000), std::vector<std::int16_t>(100, 0));
}

TEST_F(MicrophoneCommandsTest, ADeniedMicrophoneOpensNoInputQueueUntilAllowedAgain)
{
    // A signed, packed linear PCM format at 8000 Hz for the queue; the queue's callback ignores
    // every buffer because only whether the queue opens matters here.
    const AudioStreamFormat format { 8000.0, AudioStreamFormat::kLinearPCM,
        AudioStreamFormat::kFlagIsSignedInteger | AudioStreamFormat::kFlagIsPacked, 2, 1, 2, 1, 16, 0 };
    const auto ignore = [](AudioInputQueue&, std::shared_ptr<AudioQueueBuffer>, std::uint32_t) {};
    ASSERT_TRUE(run("microphone denied"));
    EXPECT_FALSE(Microphone::shared().isAccessGranted());
    EXPECT_FALSE(AudioInputQueue::create(format, ignore));
    ASSERT_TRUE(run("microphone allowed"));
    EXPECT_TRUE(AudioInputQueue::create(format, ignore));
}

// Covers a missing mode, an unknown mode, a tone with no frequency or with a zero, negative,
// malformed, too high or NaN one, extra words after `silence` and `denied`, a file command with no
// path, and a file that is not sound.
TEST_F(MicrophoneCommandsTest, WrongArgumentsAreRefusedAndTheSoundStaysAsItWas)
{
    const auto notSound = scratch / "notes.wav";
    pelmo::test::writeFileBytes(notSound, { 'n', 'o', 't', 'e' });
    for (const std::string& line : std::vector<std::string> { "microphone", "microphone hum", "microphone tone",
             "microphone tone 0", "microphone tone -5", "microphone tone 440x", "microphone tone 30000",
             "microphone tone nan", "microphone silence now", "microphone denied now", "microphone file",
             "microphone file " + notSound.string() }) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(run(line));
    }
    // The microphone still gives silence afterwards, so none of the refused lines changed the
    // sound.
    EXPECT_EQ(hear(100, 8000), std::vector<std::int16_t>(100, 0));
}

}
