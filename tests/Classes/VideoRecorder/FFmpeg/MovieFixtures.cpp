/*
 * Helpers that make test movies through the transcoder from flat grey frames pushed into the
 * shared frame queue, and that read results back through separate ffprobe and ffmpeg processes.
 * encodeFlatMovie fills and finishes the queue first and only then runs the encode arguments, so
 * the run finds every frame waiting. Each reader turns a failed tool run into empty output, so
 * callers get an empty map, list or string rather than an error.
 */
#include "MovieFixtures.h"

#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "Support/ExternalTools.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace movies {

void queueFlatFrames(int width, int height, const std::vector<FlatFrame>& frames)
{
    FrameQueue& queue = FrameQueue::shared();
    queue.reset({ { width, height, width, height, 0, false, false }, false, false, 2 });
    for (const FlatFrame& flat : frames) {
        FrameBuffer frame = queue.makeBuffer();
        // Frames are YUV 4:2:0: a luma plane of width*height bytes, then both chroma planes
        // together in half that. 128 is neutral chroma, so each frame is an even grey; for 160 x
        // 200 that is 32000 luma bytes followed by 16000 chroma bytes.
        std::memset(frame.data(), flat.luma, width * height);
        std::memset(frame.data() + width * height, 128, width * height / 2);
        queue.publish(std::move(frame), flat.repeatCount);
    }
    // Finishing lets the reader see the end of the stream once every frame is read; with no frames
    // at all the run ends at once.
    queue.finish();
}

std::filesystem::path recorderInput(const std::filesystem::path& folder)
{
    const auto path = folder / "img.rgb";
    // Writes a single zero byte so the file exists; the frames themselves come from the shared
    // queue, not from this file.
    std::ofstream(path).put('\0');
    return path;
}

int encodeFlatMovie(
    const std::filesystem::path& movie, int width, int height, int frameRate, const std::vector<FlatFrame>& frames)
{
    queueFlatFrames(width, height, frames);
    // The recorder input is made in the movie's own folder.
    return runTranscoder(
        transcoderEncodeArguments(width, height, frameRate, recorderInput(movie.parent_path()), movie.string()));
}

std::map<std::string, std::string> probe(
    const std::filesystem::path& file, const std::string& stream, const std::string& entries)
{
    std::vector<std::string> command { "ffprobe", "-v", "error" };
    // An empty stream name asks for format-level entries instead of one stream's.
    if (!stream.empty())
        command.insert(command.end(), { "-select_streams", stream, "-show_entries", "stream=" + entries });
    else
        command.insert(command.end(), { "-show_entries", "format=" + entries });
    command.insert(command.end(), { "-of", "default=noprint_wrappers=1", file.string() });
    std::map<std::string, std::string> values;
    // A failed ffprobe run gives an empty map, so a later at() on it throws.
    std::istringstream lines(pelmo::test::runProgram(command).value_or(""));
    // Splits at the first '=', so a value may itself contain '='. A repeated key keeps its last
    // value, and lines without '=' are skipped.
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

std::vector<std::string> probePackets(
    const std::filesystem::path& file, const std::string& stream, const std::string& entries)
{
    std::vector<std::string> packets;
    // csv=p=0 drops the section name, leaving only comma-separated values such as 0.100000,K_.
    std::istringstream lines(
        pelmo::test::runProgram({ "ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                    "packet=" + entries, "-of", "csv=p=0", file.string() })
            .value_or(""));
    for (std::string line; std::getline(lines, line);)
        packets.push_back(line);
    return packets;
}

std::vector<int> frameLumas(const std::filesystem::path& movie, int width, int height)
{
    // passthrough gives one raw frame per decoded frame, with no copies or drops to reach a
    // constant rate.
    const std::string frames = pelmo::test::runProgram(
        { "ffmpeg", "-v", "error", "-i", movie.string(), "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt",
            "yuv420p", "-" })
                                   .value_or("");
    std::vector<int> lumas;
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
    // Each yuv420p frame spans width*height*3/2 bytes, and a partial frame at the end is ignored.
    // The sample sits half the luma plane plus half a row in: for 160 x 200 that is byte 16080,
    // row 100, column 80.
    for (std::size_t start = 0; start + lumaBytes * 3 / 2 <= frames.size(); start += lumaBytes * 3 / 2)
        lumas.push_back(static_cast<unsigned char>(frames[start + lumaBytes / 2 + width / 2]));
    return lumas;
}

std::vector<std::string> packetDigests(const std::filesystem::path& movie, const std::string& stream)
{
    std::vector<std::string> digests;
    // framemd5 writes '#' header lines, then one comma-separated line per packet ending in its
    // MD5. If a line had no comma, rfind would give npos, npos + 1 would wrap to 0, and the whole
    // line would be kept.
    std::istringstream lines(pelmo::test::runProgram(
        { "ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:" + stream, "-c", "copy", "-f", "framemd5", "-" })
                                 .value_or(""));
    // Keep only the digest column: time stamps may be rescaled by another container.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            digests.push_back(line.substr(line.rfind(',') + 1));
    return digests;
}

std::string decodedAudioDigest(const std::filesystem::path& file)
{
    // Decodes the audio to 16-bit PCM and prints one MD5 over all samples, so files in different
    // containers compare equal when their samples match.
    return pelmo::test::runProgram(
        { "ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a", "-c:a", "pcm_s16le", "-f", "md5", "-" })
        .value_or("");
}

bool ffmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command { "ffmpeg", "-v", "error", "-y" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Quiet and overwriting; true whenever runProgram returns a value.
    return pelmo::test::runProgram(command).has_value();
}

}
