/*
 * Writes one output file of a transcode. `create` picks the muxer from the explicit format or from
 * the path's extension, and refuses an existing path unless overwriting is allowed. It then opens
 * a hidden temporary file in the same folder, allows only the file protocol and wires the cancel
 * check in as the interrupt callback. Callers add streams, call `writeHeader`, feed packets
 * through `encode` or `writePacket`, then call `finish`, which flushes the streams, writes the
 * trailer, closes the file and renames it onto the final path. Until that rename succeeds, the
 * destructor deletes the temporary file.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderOutput.h"

#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace {

// The counter is shared by every call, and the process id separates concurrent runs: process 4242
// gets ".transcoding-4242-0", then ".transcoding-4242-1". A bare name like "out.mp4" has no
// parent, so the file goes in ".". Staying in the destination's folder keeps the final rename
// within one file system.
std::filesystem::path temporaryPathBeside(const std::filesystem::path& path)
{
    // Nothing of the real name goes in, so that a muxer never reads a pattern into it.
    static std::atomic<unsigned> counter = 0;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    return folder / (".transcoding-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

} // namespace

std::unique_ptr<TranscoderOutput> TranscoderOutput::create(
    const TranscodeOutputSpec& spec, bool overwrite, const TranscodeCancelCheck& cancelled)
{
    // An explicit "-f" name wins; otherwise the muxer is guessed from the path's extension alone.
    const AVOutputFormat* format = spec.format.empty() ? av_guess_format(nullptr, spec.path.c_str(), nullptr)
                                                       : av_guess_format(spec.format.c_str(), nullptr, nullptr);
    if (!format) {
        TranscoderLog::error("cannot tell the output format of '%s'", spec.path.c_str());
        return nullptr;
    }
    std::error_code error;
    // `symlink_status` makes a dangling symbolic link count as existing. If the status cannot be
    // read, the path counts as absent, and the no-replace rename in `putInPlace` still refuses an
    // existing name.
    if (!overwrite && std::filesystem::exists(std::filesystem::symlink_status(spec.path, error))) {
        TranscoderLog::error("output '%s' already exists", spec.path.c_str());
        return nullptr;
    }
    const std::filesystem::path temporary = temporaryPathBeside(spec.path);
    // The "file:" prefix keeps a path containing a colon from being read as another protocol.
    const std::string url = "file:" + temporary.string();
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, format, nullptr, url.c_str()) < 0)
        return nullptr;
    // The check is kept on the heap so the address handed to the interrupt callback stays valid
    // after the pointer moves into the new object.
    auto check = std::make_unique<TranscodeCancelCheck>(cancelled);
    context->interrupt_callback = { transcodeInterrupted, check.get() };
    context->protocol_whitelist = av_strdup("file");
    // Formats flagged AVFMT_NOFILE do their own I/O and get no `pb`; the destructor, `finish` and
    // `reachedSizeLimit` test the same flag or the null `pb`.
    if (!(format->flags & AVFMT_NOFILE)) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int result = avio_open2(
            &context->pb, url.c_str(), AVIO_FLAG_WRITE, &context->interrupt_callback, &options);
        av_dict_free(&options);
        if (result < 0) {
            TranscoderLog::error("cannot write beside '%s'", spec.path.c_str());
            // No object owns the context yet, so it is freed here.
            avformat_free_context(context);
            return nullptr;
        }
    }
    return std::unique_ptr<TranscoderOutput>(
        new TranscoderOutput(context, spec, temporary, overwrite, std::move(check)));
}

TranscoderOutput::TranscoderOutput(AVFormatContext* context, const TranscodeOutputSpec& spec,
    std::filesystem::path temporary, bool overwrite, std::unique_ptr<TranscodeCancelCheck> cancelled)
    : context_(context)
    , spec_(spec)
    , temporary_(std::move(temporary))
    , overwrite_(overwrite)
    , cancelled_(std::move(cancelled))
{
}

TranscoderOutput::~TranscoderOutput()
{
    // The streams are destroyed while the format context they were given streams of is still
    // alive.
    streams_.clear();
    if (!(context_->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context_->pb);
    avformat_free_context(context_);
    // Any output not put in place loses its temporary file, whether it failed, was cancelled or
    // was never finished.
    if (!finished_) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

const AVOutputFormat* TranscoderOutput::format() const
{
    return context_->oformat;
}

bool TranscoderOutput::wantsGlobalHeaders() const
{
    return context_->oformat->flags & AVFMT_GLOBALHEADER;
}

AVStream* TranscoderOutput::newStream()
{
    return avformat_new_stream(context_, nullptr);
}

AVStream* TranscoderOutput::openEncoderStream(AVCodecContext* encoder, const AVCodec* codec)
{
    AVDictionary* options = dictionaryOf(spec_.codecOptions);
    const int opened = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    // A stream is made only for an opened encoder, whose parameters (including any extradata) are
    // copied into it.
    AVStream* target = opened >= 0 ? newStream() : nullptr;
    if (!target || avcodec_parameters_from_context(target->codecpar, encoder) < 0)
        return nullptr;
    return target;
}

void TranscoderOutput::addStream(std::unique_ptr<TranscoderStream> stream)
{
    streams_.push_back(std::move(stream));
}

bool TranscoderOutput::writeHeader()
{
    for (const auto& [key, value] : spec_.metadata)
        av_dict_set(&context_->metadata, key.c_str(), value.c_str(), 0);
    AVDictionary* options = dictionaryOf(spec_.formatOptions);
    const int result = avformat_write_header(context_, &options);
    av_dict_free(&options);
    if (result < 0)
        TranscoderLog::error("cannot start '%s'", spec_.path.c_str());
    return result >= 0;
}

bool TranscoderOutput::writePacket(AVPacket* packet, AVRational timeBase, AVStream* target)
{
    // Past the limit, packets are dropped yet reported as written, so the run goes on while
    // `isFinished` reports this output done.
    if (reachedSizeLimit()) {
        av_packet_unref(packet);
        return true;
    }
    // For example, pts 3 in 1/25 becomes 10800 in a 1/90000 stream.
    av_packet_rescale_ts(packet, timeBase, target->time_base);
    packet->stream_index = target->index;
    const int result = av_interleaved_write_frame(context_, packet);
    if (result < 0)
        TranscoderLog::error("writing '%s' failed: %s", spec_.path.c_str(), ffmpegErrorText(result).c_str());
    return result >= 0;
}

bool TranscoderOutput::encode(AVCodecContext* encoder, const AVFrame* frame, AVPacket* packet, AVStream* target)
{
    if (avcodec_send_frame(encoder, frame) < 0) {
        TranscoderLog::error("encoding a frame for '%s' failed", spec_.path.c_str());
        return false;
    }
    int result;
    while ((result = avcodec_receive_packet(encoder, packet)) >= 0) {
        // A packet left without a duration gets one tick of the encoder's time base, such as 1/25
        // second.
        if (packet->duration == 0)
            packet->duration = 1;
        if (!writePacket(packet, encoder->time_base, target))
            return false;
    }
    // EAGAIN means the encoder wants more input and EOF that it is drained after a null frame;
    // both count as success, and any other code fails.
    return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
}

bool TranscoderOutput::reachedSizeLimit() const
{
    // A limit of zero or less means none. Formats without `pb` are never limited.
    return spec_.fileSizeLimit > 0 && context_->pb && avio_tell(context_->pb) >= spec_.fileSizeLimit;
}

void TranscoderOutput::stopAtShortest(const std::vector<bool>& inputEnded)
{
    // `inputEnded` is indexed by each stream's input number; the first stream to end or lose its
    // input stops all of them.
    const bool oneEnded = std::any_of(streams_.begin(), streams_.end(),
        [&](const auto& stream) { return stream->isFinished() || inputEnded[stream->input()]; });
    if (oneEnded)
        for (const auto& stream : streams_)
            stream->stop();
}

bool TranscoderOutput::isFinished() const
{
    if (reachedSizeLimit())
        return true;
    for (const auto& stream : streams_)
        if (!stream->isFinished())
            return false;
    return true;
}

bool TranscoderOutput::finish()
{
    for (const auto& stream : streams_)
        if (!stream->flush())
            return false;
    // The streams are flushed first so their last packets precede the trailer, and the file is
    // closed before the rename so buffered bytes are on disk.
    if (av_write_trailer(context_) < 0) {
        TranscoderLog::error("cannot finish '%s'", spec_.path.c_str());
        return false;
    }
    if (!(context_->oformat->flags & AVFMT_NOFILE) && avio_closep(&context_->pb) < 0) {
        TranscoderLog::error("cannot close '%s'", spec_.path.c_str());
        return false;
    }
    return putInPlace();
}

bool TranscoderOutput::rename(const std::filesystem::path& from, const std::filesystem::path& to, bool replace)
{
    // A plain rename replaces an existing target in one step.
    if (replace)
        return ::rename(from.c_str(), to.c_str()) == 0;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL is taken as the file system lacking the no-replace flag. Any other error, such as
    // EEXIST, fails, leaving `errno` for the message in `putInPlace`.
    if (errno != EINVAL)
        return false;
    // A file system without the no-replace rename: a hard link refuses an existing name too.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

bool TranscoderOutput::putInPlace()
{
    std::error_code error;
    // If nothing created the temporary file, there is nothing to move.
    if (!std::filesystem::exists(temporary_, error)) {
        TranscoderLog::error("nothing was written to '%s'", spec_.path.c_str());
        return false;
    }
    if (!rename(temporary_, spec_.path, overwrite_)) {
        TranscoderLog::error("cannot put '%s' in place: %s", spec_.path.c_str(), std::strerror(errno));
        return false;
    }
    // Set only after the rename, so the destructor still deletes the temporary file on every
    // earlier failure.
    finished_ = true;
    return true;
}
