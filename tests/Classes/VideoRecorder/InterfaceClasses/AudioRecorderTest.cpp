/*
 * Drives AudioRecorder with a microphone that plays a generated ramp sound file, then checks what
 * the recorder writes and how it reports finishing. Each test starts recording, runs the main loop
 * until the meters show sound, sets stopping before calling stop, and waits for the delegate's
 * notification. The written file is read back as CAF and compared sample by sample with the ramp,
 * and in the other tests with its expected size or absence.
 */
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorder.h"
#include "Classes/VideoRecorder/InterfaceClasses/AudioRecorderDelegate.h"

#include "Platform/Foundation/Singletons.h"
#include "Platform/Media/Microphone.h"

#include "Support/ExternalTools.h"
#include "Support/MainLoop.h"
#include "Support/SoundFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Twenty seconds of the ramp, longer than any recording here takes however slow the machine.
constexpr int rampFrames = 20 * 16000;

// Delegate that counts finish notifications and checks that the recorder's file is no longer open
// when it is notified.
struct Listener : AudioRecorderDelegate {
    std::atomic<int> finished = 0;
    std::atomic<bool> onOwnThread = false;
    // Captured when the fixture builds the listener, which happens on the test's thread.
    std::thread::id testThread = std::this_thread::get_id();

    void audioRecorderDidFinishRecording(AudioRecorder& recorder) override
    {
        // Set on every call, so it reflects the latest notification.
        onOwnThread = std::this_thread::get_id() != testThread;
        // The file is closed by the time the owner hears of it.
        EXPECT_FALSE(recorder.audioFileID() && recorder.audioFileID()->isOpen());
        ++finished;
    }
};

class AudioRecorderTest : public testing::Test {
protected:
    AudioRecorderTest()
    {
        pelmo::test::writeRampWav(folder_ / "ramp.wav", rampFrames);
        // The shared microphone plays the ramp file instead of a device. The destructor resets all
        // singletons so that this setting does not reach other tests.
        EXPECT_TRUE(platform::Microphone::shared().useSoundFile(folder_ / "ramp.wav"));
    }
    ~AudioRecorderTest() override { platform::Singletons::resetAll(); }

    std::unique_ptr<AudioRecorder> makeRecorder(const std::filesystem::path& path)
    {
        auto recorder = AudioRecorder::createWithURL(path);
        // A null recorder is returned as it is, so tests can assert on creation.
        if (recorder)
            recorder->setNotificationDelegate(listener_);
        return recorder;
    }

    // Waits until the recorder has taken sound since the meters were last read as silent.
    static bool heardSound(AudioRecorder& recorder)
    {
        // Polls the main loop until channel 0 reports a peak above zero, and returns false if
        // runMainUntil gives up.
        return pelmo::test::runMainUntil([&] { return recorder.audioLevels().at(0).peakPower > 0; });
    }

    static void stop(AudioRecorder& recorder)
    {
        // Stopping is flagged before stop is called, and every test stops through this pair.
        recorder.setStopping(true);
        recorder.stop();
    }

    pelmo::test::ScratchFolder folder_;
    std::shared_ptr<Listener> listener_ = std::make_shared<Listener>();
};

TEST_F(AudioRecorderTest, RecordsSixteenKilohertzMonoPcmIntoACafFileAcrossAPause)
{
    // The name ends in .wav, yet the checks below read the file as CAF, so the format does not
    // follow the extension.
    const auto path = folder_ / "sound.wav";
    auto recorder = makeRecorder(path);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->audioFormat().sampleRate, 16000.0);
    ASSERT_TRUE(recorder->record());
    ASSERT_TRUE(heardSound(*recorder));
    recorder->pause();
    // The wait ends once startingPacketNumber counts packets from before the pause.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return recorder->startingPacketNumber() > 0; }));
    const std::int64_t beforePause = recorder->startingPacketNumber();
    recorder->resume();
    // Pausing and resuming again on each poll tests many quick pauses. The wait ends once more
    // packets are counted than before the first pause.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] {
        recorder->pause();
        recorder->resume();
        return recorder->startingPacketNumber() > beforePause;
    }));
    EXPECT_EQ(listener_->finished, 0) << "starting, pausing and resuming never notify";
    stop(*recorder);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return listener_->finished > 0; }));
    EXPECT_EQ(listener_->finished, 1);
    // The notification arrived on a thread other than the test's.
    EXPECT_TRUE(listener_->onOwnThread);
    EXPECT_TRUE(recorder->hasRecordedFile());

    const auto caf = pelmo::test::readCaf(path);
    ASSERT_TRUE(caf);
    EXPECT_EQ(caf->formatID, "lpcm");
    EXPECT_EQ(caf->sampleRate, 16000.0);
    EXPECT_EQ(caf->channels, 1u);
    EXPECT_EQ(caf->bitsPerChannel, 16u);
    EXPECT_EQ(caf->formatFlags, 2u) << "little-endian";
    const auto frames = static_cast<std::size_t>(recorder->startingPacketNumber());
    // 16-bit mono takes 2 bytes per frame, so the data size is twice the frame count.
    EXPECT_EQ(caf->dataBytes, 2 * frames);
    ASSERT_EQ(caf->samples.size(), frames);
    // The sound goes on where it stopped: nothing is lost or doubled around the pauses. Past the
    // file's end the microphone is silent.
    for (std::size_t i = 0; i < frames; ++i) {
        const int index = static_cast<int>(i);
        ASSERT_EQ(caf->samples[i], index < rampFrames ? pelmo::test::rampSample(index) : 0) << i;
    }
    // sndfile-info reads the same file on its own and must report the same frame count.
    const auto info = pelmo::test::runProgram({ "sndfile-info", path.string() });
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Frames      : " + std::to_string(frames) + "\n"), std::string::npos) << *info;
}

TEST_F(AudioRecorderTest, SoundFromAnEarlierRecordingNeverSurvives)
{
    const auto path = folder_ / "sound.wav";
    // 100000 bytes of 0x11 already sit at the path. After recording, the data size must cover only
    // the new frames, so none of the old bytes are counted.
    pelmo::test::writeFileBytes(path, std::vector<std::uint8_t>(100000, 0x11));
    auto recorder = makeRecorder(path);
    ASSERT_TRUE(recorder->record());
    ASSERT_TRUE(heardSound(*recorder));
    stop(*recorder);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return listener_->finished > 0; }));
    const auto caf = pelmo::test::readCaf(path);
    ASSERT_TRUE(caf);
    EXPECT_EQ(caf->dataBytes, 2 * static_cast<std::size_t>(recorder->startingPacketNumber()));
}

TEST_F(AudioRecorderTest, FileThatCannotBeMadeIsReportedAndTheStopStillArrives)
{
    // The missing folder is never made, so the file cannot be created.
    const auto path = folder_ / "missing" / "sound.wav";
    auto recorder = makeRecorder(path);
    EXPECT_FALSE(recorder->record());
    EXPECT_FALSE(recorder->hasRecordedFile());
    // The meters keep working even though the file failed, and the stop still notifies the
    // delegate.
    ASSERT_TRUE(heardSound(*recorder));
    stop(*recorder);
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return listener_->finished > 0; }));
    // A failed recording leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}
