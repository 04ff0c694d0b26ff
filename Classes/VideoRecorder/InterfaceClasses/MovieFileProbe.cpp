/*
 * Reads back two things about a recorded movie. firstFrame has the transcoder write the movie's
 * first frame to a fixed PNG in Documents, loads it, and turns it upright for the device
 * orientation it was taken in. duration opens the file with libavformat and reads the length of
 * its first video stream in seconds, answering -1.0 when it cannot.
 */
#include "Classes/VideoRecorder/InterfaceClasses/MovieFileProbe.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderArguments.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Paths.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <system_error>

namespace {

// The image orientation that shows a frame of a movie taken in this device orientation upright.
std::optional<platform::ImageOrientation> turnForDeviceOrientation(int orientation)
{
    switch (orientation) {
    case 1:
        // Device orientations 1, 2 and 4 each map to one turn; any other value is left as decoded.
        return platform::ImageOrientation::Right;
    case 2:
        return platform::ImageOrientation::Left;
    case 4:
        return platform::ImageOrientation::Down;
    default:
        return std::nullopt;
    }
}

}

std::filesystem::path MovieFileProbe::firstFramePNGPath()
{
    return platform::Paths::documentsDirectory() / "FirstFramePNG.png";
}

std::optional<platform::Image> MovieFileProbe::firstFrame(const std::filesystem::path& moviePath, int orientation)
{
    const auto pngPath = firstFramePNGPath();
    std::error_code error;
    // An old PNG is removed first, so a run that writes no file cannot hand back a stale frame.
    std::filesystem::remove(pngPath, error);
    // A nonzero result from the transcoder is logged with its last error, and no image is
    // returned.
    if (runTranscoder(transcoderFirstFrameArguments(moviePath.string(), pngPath.string())) != 0) {
        platform::log("No first frame from %s: %s", moviePath.c_str(), transcoderLastError().c_str());
        return std::nullopt;
    }
    auto image = platform::Image::fromFile(pngPath);
    if (!image)
        return std::nullopt;
    const auto turn = turnForDeviceOrientation(orientation);
    if (!turn)
        return image;
    // Tagging the orientation and then asking for it upright bakes the turn into the pixels.
    return image->withOrientation(*turn).upright();
}

double MovieFileProbe::duration(const std::filesystem::path& moviePath)
{
    std::error_code error;
    // A missing file gives -1.0 without FFmpeg being asked.
    if (!std::filesystem::exists(moviePath, error))
        return -1.0;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, moviePath.c_str(), nullptr, nullptr) != 0)
        return -1.0;
    double seconds = -1.0;
    // Stream information must be read before stream durations can be trusted; failing that, the
    // answer stays -1.0.
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVStream* stream = context->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
                seconds = static_cast<double>(stream->duration) * stream->time_base.num / stream->time_base.den;
            // Only the first video stream is looked at; without a valid duration it gives -1.0
            // even when a later stream has one.
            break;
        }
    }
    // The context is closed on every path that opened it.
    avformat_close_input(&context);
    return seconds;
}
