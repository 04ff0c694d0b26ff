/*
 * Builds the argument vectors the recorder passes to the transcoder; options before "-i" describe
 * that input, and those after it describe the output file that follows.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"

std::vector<std::string> transcoderEncodeArguments(
    int frameWidth, int frameHeight, int frameRate, const std::string& recorderInputPath, const std::string& moviePath)
{
    const std::string size = std::to_string(frameWidth) + "x" + std::to_string(frameHeight);
    // -dct and -idct are not in the option table, so the parser sends them, with their values, to
    // the codec's named options.
    return { "-pix_fmt", "yuv420p", "-s", size, "-r", std::to_string(frameRate), "-sameq", "-intra", "-b", "1500k",
        "-dct", "fastint", "-idct", "auto", "-i", recorderInputPath, "-s", size, moviePath };
}

std::vector<std::string> transcoderMergeArguments(
    const std::string& soundPath, const std::string& moviePath, const std::string& mergedPath)
{
    return { "-vcodec", "copy", "-acodec", "copy", "-i", soundPath, "-i", moviePath, mergedPath };
}

std::vector<std::string> transcoderFirstFrameArguments(const std::string& moviePath, const std::string& pngPath)
{
    return { "-i", moviePath, "-r", "1", "-vframes", "1", "-s", "639x480", pngPath };
}
