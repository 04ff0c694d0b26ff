/*
 * Encodes camera images into a QuickTime movie through libavformat, writing to a temporary file
 * made exclusively beside the target, which finish renames onto it. create builds everything into
 * a Parts bundle, whose destructor frees the libav objects and, while the descriptor is still
 * open, closes it and deletes the temporary file. appendFrame converts each image to YUV 4:2:0,
 * stamps it in frame intervals and hands it to encode, which drains every ready packet into the
 * muxer. A failure latches failed_, after which appendFrame refuses frames and finish reports an
 * error.
 */
#include "Classes/VideoRecorder/FFmpeg/QuickTimeMovieWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Size of the buffer the AVIO context gathers output in before it calls writeToFile.
constexpr int IOBufferSize = 64 * 1024;

// All writer errors share one domain and code; only the text tells them apart.
platform::CaptureError writerError(const std::string& text)
{
    return { platform::CaptureErrorDomain, -11807, text };
}

// AVIO write callback; opaque points at Parts::fd. It loops until all size bytes are written and
// retries on EINTR; a zero or negative write is reported as EIO, and success returns the full
// size.
int writeToFile(void* opaque, std::uint8_t* buffer, int size)
{
    const int fd = *static_cast<int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, buffer + done, static_cast<std::size_t>(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return AVERROR(EIO);
        done += static_cast<int>(written);
    }
    return size;
}

// AVIO seek callback: an AVSEEK_SIZE query is answered with the file's current size from fstat;
// otherwise the force flag is masked off so lseek gets a plain whence, and any error becomes EIO.
std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status { };
        return ::fstat(fd, &status) == 0 ? status.st_size : AVERROR(EIO);
    }
    const off_t position = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(EIO) : position;
}

// Prefers an H.264 encoder and falls back to MPEG-4 part 2; returns null when neither is
// available.
const AVCodec* movieEncoder()
{
    if (const AVCodec* h264 = avcodec_find_encoder(AV_CODEC_ID_H264))
        return h264;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

}

// Owns every libav object and the temporary file of one writer, so an early return from create, or
// destruction of the writer, releases everything made so far.
struct QuickTimeMovieWriter::Parts {
    ~Parts()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        // The AVIO context's buffer is released separately from the context itself, and both go
        // before the format context.
        if (format) {
            if (format->pb) {
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
        }
        // A descriptor that is still open means finish never completed, so the partial file is
        // deleted as well.
        if (fd >= 0) {
            ::close(fd);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    }

    std::filesystem::path path;
    // Private file the movie is written to until finish renames it onto path.
    std::filesystem::path temporary;
    // Descriptor of temporary; finish sets it to -1, which keeps the destructor from deleting a
    // file that has already been renamed.
    int fd = -1;
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // At least 1; it is the time base's denominator and also the key frame interval.
    int framesPerSecond = 15;
};

std::unique_ptr<platform::MovieWriter> QuickTimeMovieWriter::create(
    const std::filesystem::path& path, platform::Size size, int framesPerSecond, platform::CaptureError* error)
{
    // Fills in *error when one is given and yields null; parts is destroyed on return, which
    // cleans up whatever was made so far.
    auto fail = [&](const std::string& text) -> std::unique_ptr<platform::MovieWriter> {
        if (error)
            *error = writerError(text);
        return nullptr;
    };
    auto parts = std::make_unique<Parts>();
    parts->path = path;
    // A rate below 1 is raised to 1 so that the time base stays valid.
    parts->framesPerSecond = std::max(1, framesPerSecond);
    // The temporary file goes in the target's folder so the final rename stays within one file
    // system; a bare file name means the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // Up to 100 names are tried; O_EXCL with O_NOFOLLOW makes open fail rather than reuse an
    // existing file or follow a link, and mode 0600 leaves only the owner access.
    for (int attempt = 0; attempt < 100 && parts->fd < 0; ++attempt) {
        parts->temporary = folder / (".movie-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
        parts->fd = ::open(parts->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (parts->fd < 0)
        return fail("The movie file could not be made");

    const AVCodec* codec = movieEncoder();
    // The container is picked by the name "mov" alone, because output goes through the custom AVIO
    // context rather than a file name.
    if (!codec || avformat_alloc_output_context2(&parts->format, nullptr, "mov", nullptr) < 0)
        return fail("No movie encoder");
    // Writes and seeks are routed to the descriptor through the callbacks above, with the write
    // flag set and no read callback.
    auto* buffer = static_cast<unsigned char*>(av_malloc(IOBufferSize));
    parts->format->pb = buffer
        ? avio_alloc_context(buffer, IOBufferSize, 1, &parts->fd, nullptr, writeToFile, seekInFile)
        : nullptr;
    // If the AVIO context could not be made, the buffer is not yet attached to anything, so it is
    // freed here.
    if (!parts->format->pb) {
        av_free(buffer);
        return fail("Out of memory");
    }

    parts->encoder = avcodec_alloc_context3(codec);
    parts->stream = avformat_new_stream(parts->format, nullptr);
    parts->frame = av_frame_alloc();
    parts->packet = av_packet_alloc();
    if (!parts->encoder || !parts->stream || !parts->frame || !parts->packet)
        return fail("Out of memory");
    AVCodecContext* encoder = parts->encoder;
    // Dimensions are rounded down to even values for 4:2:0 chroma, so 641x481 becomes 640x480.
    encoder->width = static_cast<int>(size.width) / 2 * 2;
    encoder->height = static_cast<int>(size.height) / 2 * 2;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a time base of one frame interval, a frame's pts is its interval index.
    encoder->time_base = { 1, parts->framesPerSecond };
    encoder->framerate = { parts->framesPerSecond, 1 };
    encoder->gop_size = parts->framesPerSecond;
    encoder->bit_rate = 2'000'000;
    // Where the container sets AVFMT_GLOBALHEADER, the encoder puts its codec headers in extradata
    // for the header write.
    if (parts->format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (codec->id == AV_CODEC_ID_H264)
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
    // Images narrower or shorter than 2 pixels leave a size below 2 and are rejected before the
    // encoder opens.
    if (encoder->width < 2 || encoder->height < 2 || avcodec_open2(encoder, codec, nullptr) < 0
        || avcodec_parameters_from_context(parts->stream->codecpar, encoder) < 0)
        return fail("The movie encoder could not start");
    // The stream starts with the encoder's time base; avformat_write_header may change it, which
    // is why encode rescales every packet.
    parts->stream->time_base = encoder->time_base;
    parts->frame->format = encoder->pix_fmt;
    parts->frame->width = encoder->width;
    parts->frame->height = encoder->height;
    // One reusable YUV frame is allocated here, and appendFrame overwrites it for each image.
    if (av_frame_get_buffer(parts->frame, 0) < 0 || avformat_write_header(parts->format, nullptr) < 0)
        return fail("The movie could not be started");
    return std::unique_ptr<platform::MovieWriter>(new QuickTimeMovieWriter(std::move(parts)));
}

QuickTimeMovieWriter::QuickTimeMovieWriter(std::unique_ptr<Parts> parts)
    : parts_(std::move(parts))
{
}

QuickTimeMovieWriter::~QuickTimeMovieWriter() = default;

bool QuickTimeMovieWriter::appendFrame(const platform::Image& image, double seconds)
{
    if (failed_ || finished_)
        return false;
    // Seconds become a frame index: at 15 fps, 2.04 s is 30.6 intervals, which rounds to stamp 31.
    const long long stamp = std::llround(seconds * parts_->framesPerSecond);
    // Two frames in one interval: the movie keeps the first.
    if (stamp <= lastStamp_)
        return true;
    const platform::PixelBuffer& pixels = image.pixels();
    // RGBA when the buffer has alpha, otherwise RGB with an unused fourth byte; both use four
    // bytes per pixel.
    const AVPixelFormat source = pixels.hasAlpha() ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB0;
    AVFrame* frame = parts_->frame;
    // The cached scaler is rebuilt only when the source size or format changes, and it also
    // resizes images whose size differs from the encoder's.
    parts_->scaler = sws_getCachedContext(parts_->scaler, pixels.width(), pixels.height(), source, frame->width,
        frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // av_frame_make_writable gives the frame its own buffers again if the encoder still holds a
    // reference to the old ones.
    if (!parts_->scaler || av_frame_make_writable(frame) < 0) {
        failed_ = true;
        return false;
    }
    // A packed source has a single plane, described by the buffer's row stride.
    const std::uint8_t* planes[1] = { pixels.data() };
    const int strides[1] = { static_cast<int>(pixels.bytesPerRow()) };
    sws_scale(parts_->scaler, planes, strides, 0, pixels.height(), frame->data, frame->linesize);
    frame->pts = stamp;
    lastStamp_ = stamp;
    // A failed encode latches failed_, so every later call returns false at once.
    failed_ = !encode(frame);
    return !failed_;
}

// Sends one frame, or null to flush, then writes every packet the encoder has ready. EAGAIN (more
// input needed) and EOF (flush done) both count as success; packets are rescaled from the
// encoder's time base to the stream's and go through the muxer's interleaving.
bool QuickTimeMovieWriter::encode(AVFrame* frame)
{
    if (avcodec_send_frame(parts_->encoder, frame) < 0)
        return false;
    while (true) {
        const int result = avcodec_receive_packet(parts_->encoder, parts_->packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        av_packet_rescale_ts(parts_->packet, parts_->encoder->time_base, parts_->stream->time_base);
        parts_->packet->stream_index = parts_->stream->index;
        if (av_interleaved_write_frame(parts_->format, parts_->packet) < 0)
            return false;
    }
}

bool QuickTimeMovieWriter::finish(platform::CaptureError* error)
{
    // A second call repeats the outcome of the first without doing any work.
    if (finished_)
        return !failed_;
    finished_ = true;
    // A movie without a single frame counts as a failure.
    if (!failed_ && lastStamp_ < 0)
        failed_ = true;
    if (!failed_)
        failed_ = !encode(nullptr) || av_write_trailer(parts_->format) < 0;
    if (!failed_) {
        // Buffered bytes are pushed to the descriptor and synced to disk before the rename, so
        // path never names an incomplete movie.
        avio_flush(parts_->format->pb);
        failed_ = ::fsync(parts_->fd) != 0 || ::close(parts_->fd) != 0;
        // fd is cleared even when close failed, so the destructor never closes it twice; the
        // failure branch below deletes the file instead.
        parts_->fd = -1;
    }
    // rename replaces whatever is at path, and a symbolic link there is replaced rather than
    // followed.
    if (!failed_ && ::rename(parts_->temporary.c_str(), parts_->path.c_str()) != 0)
        failed_ = true;
    if (failed_) {
        std::error_code ignored;
        std::filesystem::remove(parts_->temporary, ignored);
        if (error)
            *error = writerError("The movie could not be written");
    }
    return !failed_;
}
