#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Movies made through the transcoder from flat-coloured recorder frames, and what independent
// tools (ffprobe, ffmpeg, Python) read back from files.
namespace movies {

struct FlatFrame {
    int luma;
    int repeatCount = 0;
};

// Fills the shared frame ring with flat grey frames of `width` x `height` and marks it done, so a
// transcoder run reads them all and then sees the end of the stream.
void queueFlatFrames(int width, int height, const std::vector<FlatFrame>& frames);

// The recorder's input name inside `folder`, created empty.
std::filesystem::path recorderInput(const std::filesystem::path& folder);

// Encodes `frames` into `movie` through the recorder's argument vector; the transcoder's status.
int encodeFlatMovie(
    const std::filesystem::path& movie, int width, int height, int frameRate, const std::vector<FlatFrame>& frames);

// ffprobe's "key=value" lines for the entries of one stream ("v:0", "a:0") or of the format.
std::map<std::string, std::string> probe(
    const std::filesystem::path& file, const std::string& stream, const std::string& entries);
// One line per packet of the stream, with the entries asked for.
std::vector<std::string> probePackets(
    const std::filesystem::path& file, const std::string& stream, const std::string& entries);
// The luma in the middle of each decoded video frame, read by ffmpeg.
std::vector<int> frameLumas(const std::filesystem::path& movie, int width, int height);
// An MD5 per packet of a stream copied out by ffmpeg, or of the decoded samples of an audio stream.
std::vector<std::string> packetDigests(const std::filesystem::path& movie, const std::string& stream);
std::string decodedAudioDigest(const std::filesystem::path& file);

// Runs ffmpeg with `arguments` (quietly, overwriting); true when it succeeded.
bool ffmpeg(const std::vector<std::string>& arguments);

}
