/*
 * Reads movie files with FFmpeg's libavformat, libavcodec and libswscale to give a still picture
 * and a length, and imitates playback with timed notifications. Each query opens the file afresh
 * through openMovie, so calls share no decoder state. thumbnailImageAtTime goes through openMovie,
 * openDecoder, an optional seek, decodeFirstPicture and then imageOf. The unique_ptr aliases tie
 * each FFmpeg object's release to its scope, so every early return frees what was opened. Playback
 * state is only playbackState_ and the calls pending in playback_, which finishPlayback cancels.
 */
#include "Platform/Media/MoviePlayerController.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <atomic>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// Shared by every player, and atomic because duration may be asked from any thread while a test
// flips it.
std::atomic<bool> durationOffered = true;

struct FormatCloser {
    // The FFmpeg release calls take a pointer to the pointer, so each deleter passes the address
    // of its own copy.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;

Format openMovie(const std::filesystem::path& url)
{
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, url.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    Format format(context);
    // Without stream info the codec parameters may be unset; on failure `format` still closes the
    // input as it goes out of scope.
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    return format;
}

Codec openDecoder(const AVStream& stream)
{
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder)
        return nullptr;
    Codec codec(avcodec_alloc_context3(decoder));
    // The stream's codec parameters go into the context before it is opened; any failed step
    // returns empty and the Codec frees the context.
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    return codec;
}

// The first picture the decoder gives from where the movie was positioned.
Frame decodeFirstPicture(AVFormatContext& format, AVCodecContext& codec, int streamIndex)
{
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!frame || !packet)
        return nullptr;
    // Packets of other streams are dropped unsent, and each packet is unreferenced at once so one
    // allocation serves every read. While the decoder wants more input, receive fails and the loop
    // reads on.
    while (av_read_frame(&format, packet.get()) >= 0) {
        const bool ours = packet->stream_index == streamIndex;
        const bool sent = ours && avcodec_send_packet(&codec, packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (sent && avcodec_receive_frame(&codec, frame.get()) >= 0)
            return frame;
    }
    // At end of file a null packet starts draining, so the decoder gives up a picture it still
    // held back.
    if (avcodec_send_packet(&codec, nullptr) >= 0 && avcodec_receive_frame(&codec, frame.get()) >= 0)
        return frame;
    return nullptr;
}

std::optional<Image> imageOf(const AVFrame& frame)
{
    // Same size as the frame; only the layout changes, to four bytes a pixel with the fourth
    // unused.
    auto pixels = PixelBuffer::allocate(frame.width, frame.height, PixelFormat::RGBX);
    if (!pixels)
        return std::nullopt;
    SwsContext* scaler = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        frame.width, frame.height, AV_PIX_FMT_RGB0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return std::nullopt;
    std::uint8_t* planes[4] = { pixels->data(), nullptr, nullptr, nullptr };
    const int strides[4] = { static_cast<int>(pixels->bytesPerRow()), 0, 0, 0 };
    const int rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    // Fewer rows than the frame's height means the conversion stopped short, so no partial picture
    // is returned.
    if (rows != frame.height)
        return std::nullopt;
    return Image(std::move(pixels));
}

}

MoviePlayerController::MoviePlayerController(std::filesystem::path url)
    : url_(std::move(url))
{
}

bool MoviePlayerController::offersDuration()
{
    return durationOffered;
}

void MoviePlayerController::setOffersDuration(bool offers)
{
    durationOffered = offers;
}

std::optional<Image> MoviePlayerController::thumbnailImageAtTime(double seconds) const
{
    Format format = openMovie(url_);
    if (!format)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return std::nullopt;
    Codec codec = openDecoder(*format->streams[streamIndex]);
    if (!codec)
        return std::nullopt;
    // Zero, negative, NaN or infinite times skip the seek and take the first picture from the
    // start. Otherwise 2.5 seconds becomes 2,500,000 AV_TIME_BASE units, and the backward flag
    // lands on the key frame at or before it.
    if (seconds > 0 && std::isfinite(seconds)) {
        const auto target = static_cast<std::int64_t>(seconds * AV_TIME_BASE);
        if (av_seek_frame(format.get(), -1, target, AVSEEK_FLAG_BACKWARD) < 0)
            return std::nullopt;
    }
    Frame frame = decodeFirstPicture(*format, *codec, streamIndex);
    if (!frame)
        return std::nullopt;
    return imageOf(*frame);
}

std::optional<double> MoviePlayerController::duration() const
{
    if (!offersDuration())
        return std::nullopt;
    Format format = openMovie(url_);
    if (!format || format->duration == AV_NOPTS_VALUE || format->duration < 0)
        return std::nullopt;
    // The container's duration is in AV_TIME_BASE units, so 90,000,000 gives 90.0 seconds.
    return static_cast<double>(format->duration) / AV_TIME_BASE;
}

void MoviePlayerController::play()
{
    // A second play while playing would queue a second pair of notifications.
    if (playbackState_ == MoviePlaybackState::Playing)
        return;
    playbackState_ = MoviePlaybackState::Playing;
    playback_.after(0, [this] { NotificationCenter::defaultCenter().post(ContentPreloadDidFinishNotification, this); });
    // With no duration the finish is queued with no delay, behind the preload notification queued
    // just before it.
    playback_.after(duration().value_or(0.0), [this] { finishPlayback(); });
}

void MoviePlayerController::stop()
{
    if (playbackState_ == MoviePlaybackState::Playing)
        finishPlayback();
}

void MoviePlayerController::finishPlayback()
{
    // Cancelling first means a stop drops the pending finish, and any preload not yet posted, so a
    // stopped play posts no second finish later.
    playback_.cancelAll();
    playbackState_ = MoviePlaybackState::Stopped;
    NotificationCenter::defaultCenter().post(PlaybackDidFinishNotification, this);
}

}
