/*
 * Presents the frames of the shared FrameQueue to the transcoder as one raw YUV 4:2:0 video
 * stream. open checks the input spec against the queue's frame geometry, builds codec parameters
 * that describe the stream and resets the queue's stream position. step then reads one frame from
 * the queue, wraps its bytes in the reusable AVFrame without copying and passes it to the sink.
 * Presentation times come from each frame's byte position, so the input's clock advances in frame
 * intervals.
 */
#include "Classes/VideoRecorder/FFmpeg/RecorderInput.h"

#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"

#include <filesystem>

extern "C" {
#include <libavutil/frame.h>
}

bool RecorderInput::isRecorderInputPath(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.find('.');
    // The substring from the first dot must equal ".rgb": "a.rgb" matches, while "a.b.rgb" gives
    // ".b.rgb" and does not.
    return dot != std::string::npos && name.substr(dot) == ".rgb";
}

std::unique_ptr<RecorderInput> RecorderInput::open(
    const TranscodeInputSpec& spec, FrameQueue& queue, TranscodeCancelCheck cancelled)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(spec.path, error)) {
        TranscoderLog::error("input '%s' does not exist", spec.path.c_str());
        return nullptr;
    }
    // An empty pixel format is accepted, because yuv420p is the only format the queue delivers.
    if (!spec.pixelFormat.empty() && spec.pixelFormat != "yuv420p") {
        TranscoderLog::error("the recorder's frames are yuv420p, not %s", spec.pixelFormat.c_str());
        return nullptr;
    }
    const FrameGeometry geometry = queue.geometry();
    // Width and height must equal the queue's and be even: 320x240 against a 320x240 queue passes,
    // and 321x240 fails.
    if (spec.width != geometry.frameWidth || spec.height != geometry.frameHeight || spec.width <= 0 || spec.width % 2
        || spec.height % 2) {
        TranscoderLog::error("the recorder's frames are %dx%d, not %dx%d", geometry.frameWidth, geometry.frameHeight,
            spec.width, spec.height);
        return nullptr;
    }
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!parameters || !frame) {
        avcodec_parameters_free(&parameters);
        av_frame_free(&frame);
        return nullptr;
    }
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->format = AV_PIX_FMT_YUV420P;
    parameters->width = spec.width;
    parameters->height = spec.height;
    // Without a frame rate in the spec, the stream is taken to run at 25 frames per second.
    const AVRational rate = spec.frameRate.isSet() ? AVRational { spec.frameRate.numerator, spec.frameRate.denominator }
                                                   : AVRational { 25, 1 };
    // The queue's stream position starts over for this run, and step computes its time stamps from
    // that position.
    queue.resetStreamPosition();
    return std::unique_ptr<RecorderInput>(new RecorderInput(queue, std::move(cancelled), parameters, rate, frame));
}

RecorderInput::RecorderInput(
    FrameQueue& queue, TranscodeCancelCheck cancelled, AVCodecParameters* parameters, AVRational rate, AVFrame* frame)
    : queue_(queue)
    , cancelled_(std::move(cancelled))
    , parameters_(parameters)
    , frameRate_(rate)
    , frame_(frame)
{
}

RecorderInput::~RecorderInput()
{
    av_frame_free(&frame_);
    avcodec_parameters_free(&parameters_);
}

TranscoderInput::Stream RecorderInput::stream(int) const
{
    // The time base is the inverse of the frame rate, so pts counts frame intervals.
    return { parameters_, av_inv_q(frameRate_), frameRate_ };
}

TranscoderInput::Step RecorderInput::step(int inputIndex, TranscoderInputSink& sink)
{
    FrameQueue::Packet packet;
    // A read ends with a frame, the end of the stream or a stop; a stop is reported as failure.
    switch (queue_.read(packet, cancelled_)) {
    case FrameQueue::ReadResult::EndOfStream:
        return Step::Ended;
    case FrameQueue::ReadResult::Stopped:
        return Step::Failed;
    case FrameQueue::ReadResult::Frame:
        break;
    }
    const int width = parameters_->width;
    const int height = parameters_->height;
    // One Y plane plus two quarter-size chroma planes: 640x480 gives 307200 + 2 x 76800 = 460800
    // bytes.
    const std::int64_t frameSize = static_cast<std::int64_t>(width) * height * 3 / 2;
    if (packet.frame.size() < static_cast<std::size_t>(frameSize)) {
        TranscoderLog::error("a recorder frame is smaller than %dx%d", width, height);
        return Step::Failed;
    }
    std::uint8_t* bytes = packet.frame.data();
    // The frame takes over the packet's buffer reference, so no bytes are copied; the data pointer
    // is read before release.
    frame_->buf[0] = packet.frame.release();
    frame_->data[0] = bytes;
    // The planes lie back to back: U begins at width*height, and V a quarter of that further on.
    frame_->data[1] = bytes + width * height;
    frame_->data[2] = bytes + width * height * 5 / 4;
    frame_->linesize[0] = width;
    frame_->linesize[1] = frame_->linesize[2] = width / 2;
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    // A byte position divided by the frame size gives the frame's index: with 460800-byte frames,
    // position 921600 is pts 2.
    frame_->pts = packet.position / frameSize;
    // The clock in seconds lets the run pick whichever input is furthest behind.
    clock_ = frame_->pts * av_q2d(av_inv_q(frameRate_));
    const bool delivered = sink.inputFrame(inputIndex, 0, frame_);
    // Unreferencing drops the buffer taken from the packet and clears the frame for the next step.
    av_frame_unref(frame_);
    return delivered ? Step::Continue : Step::Failed;
}
