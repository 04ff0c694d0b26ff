#pragma once

#include <string>
#include <vector>

// The three argument vectors the video recorder gives the transcoder.

// Encodes the recorder's frames (read from the frame ring through `recorderInputPath`, the
// "img.rgb" file) into an intra-only MPEG-4 QuickTime movie at 1500 kbit/s.
std::vector<std::string> transcoderEncodeArguments(
    int frameWidth, int frameHeight, int frameRate, const std::string& recorderInputPath, const std::string& moviePath);

// Puts the recorded sound and the encoded video, both copied, into a new movie.
std::vector<std::string> transcoderMergeArguments(
    const std::string& soundPath, const std::string& moviePath, const std::string& mergedPath);

// The first frame of a movie as a 639 x 480 PNG.
std::vector<std::string> transcoderFirstFrameArguments(const std::string& moviePath, const std::string& pngPath);
