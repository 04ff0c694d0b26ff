/*
 * Writes 16-bit mono PCM through AudioFileWriter into a CAF container and reads it back two ways.
 * A parser from the test support checks the stream description and samples, and the sndfile-info
 * tool checks the frame count and rate. Writes may start at any packet, so a later write at an
 * earlier packet overwrites data already written. A second test expects creation to fail for float
 * samples, for a non-PCM format and for a folder that does not exist.
 */
#include "Platform/Media/AudioFileWriter.h"

#include "Support/ExternalTools.h"
#include "Support/SoundFiles.h"

#include <gtest/gtest.h>

namespace {

using platform::AudioFileWriter;
using platform::AudioStreamFormat;

AudioStreamFormat monoPCM16k()
{
    // 16 kHz, one channel of packed signed 16-bit integers, two bytes and one frame per packet,
    // matching what the read-back checks later expect.
    return { 16000.0, AudioStreamFormat::kLinearPCM,
        AudioStreamFormat::kFlagIsSignedInteger | AudioStreamFormat::kFlagIsPacked, 2, 1, 2, 1, 16, 0 };
}

TEST(AudioFileWriter, WritesLittleEndianPCMIntoACafFileThatOtherReadersAgreeOn)
{
    pelmo::test::ScratchFolder folder;
    const auto path = folder / "sound.wav";
    // The path already holds 9000 bytes of other content. Reading back exactly 600 data bytes
    // shows that createCAF replaces the file, whatever its extension says.
    pelmo::test::writeFileBytes(path, std::vector<std::uint8_t>(9000, 7));
    auto file = AudioFileWriter::createCAF(path, monoPCM16k());
    ASSERT_TRUE(file);
    std::vector<std::int16_t> samples(300);
    for (int i = 0; i < 300; ++i)
        samples[i] = pelmo::test::rampSample(i);
    // The arguments give the starting packet, the data, the byte count and the packet count: 200
    // packets of 2 bytes make 400 bytes.
    ASSERT_TRUE(file->writePackets(0, samples.data(), 400, 200));
    ASSERT_TRUE(file->writePackets(200, samples.data() + 200, 200, 100));
    // Writing at an earlier packet replaces what was there.
    const std::int16_t replaced[2] = { 1234, -1234 };
    ASSERT_TRUE(file->writePackets(10, replaced, 4, 2));
    // Two packets of two bytes each need 4 bytes, so a count of 3 is refused.
    EXPECT_FALSE(file->writePackets(0, samples.data(), 3, 2)) << "more packets than bytes";
    ASSERT_TRUE(file->close());

    const auto caf = pelmo::test::readCaf(path);
    ASSERT_TRUE(caf);
    EXPECT_EQ(caf->sampleRate, 16000.0);
    EXPECT_EQ(caf->formatID, "lpcm");
    EXPECT_EQ(caf->formatFlags, 2u) << "little-endian signed integers";
    EXPECT_EQ(caf->bytesPerPacket, 2u);
    EXPECT_EQ(caf->framesPerPacket, 1u);
    EXPECT_EQ(caf->channels, 1u);
    EXPECT_EQ(caf->bitsPerChannel, 16u);
    // 300 samples of 2 bytes each.
    EXPECT_EQ(caf->dataBytes, 600u);
    // The expected samples take the two overwritten values at packets 10 and 11.
    samples[10] = 1234;
    samples[11] = -1234;
    EXPECT_EQ(caf->samples, samples);

    const auto info = pelmo::test::runProgram({ "sndfile-info", path.string() });
    ASSERT_TRUE(info);
    EXPECT_NE(info->find("Frames      : 300"), std::string::npos) << *info;
    EXPECT_NE(info->find("Sample Rate : 16000"), std::string::npos);
}

TEST(AudioFileWriter, RefusesWhatItCannotWrite)
{
    pelmo::test::ScratchFolder folder;
    AudioStreamFormat floats = monoPCM16k();
    floats.formatFlags = AudioStreamFormat::kFlagIsFloat;
    EXPECT_FALSE(AudioFileWriter::createCAF(folder / "a.caf", floats));
    AudioStreamFormat other;
    other.sampleRate = 16000;
    other.formatID = 0x61616320; // 'aac '
    other.channelsPerFrame = 1;
    EXPECT_FALSE(AudioFileWriter::createCAF(folder / "b.caf", other));
    // The parent folder "missing" is never created, so the file cannot be opened.
    EXPECT_FALSE(AudioFileWriter::createCAF(folder / "missing" / "c.caf", monoPCM16k()));
}

}
