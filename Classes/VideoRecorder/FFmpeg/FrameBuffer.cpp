/*
 * Move-only holder of one reference to an FFmpeg buffer. The reference is dropped on destruction
 * or when another holder is moved over it. An empty holder reports a null data pointer and size
 * zero.
 */
#include "Classes/VideoRecorder/FFmpeg/FrameBuffer.h"

#include <utility>

extern "C" {
#include <libavutil/buffer.h>
}

FrameBuffer::FrameBuffer(AVBufferRef* buffer)
    : buffer_(buffer)
{
}

FrameBuffer::FrameBuffer(FrameBuffer&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr))
{
}

FrameBuffer& FrameBuffer::operator=(FrameBuffer&& other) noexcept
{
    // Without the self-move check, the buffer would be unreferenced before being taken back.
    if (this != &other) {
        av_buffer_unref(&buffer_);
        buffer_ = std::exchange(other.buffer_, nullptr);
    }
    return *this;
}

FrameBuffer::~FrameBuffer()
{
    av_buffer_unref(&buffer_);
}

std::uint8_t* FrameBuffer::data() const
{
    return buffer_ ? buffer_->data : nullptr;
}

std::size_t FrameBuffer::size() const
{
    return buffer_ ? buffer_->size : 0;
}

AVBufferRef* FrameBuffer::release()
{
    // After release the holder is empty, and its destructor drops nothing.
    return std::exchange(buffer_, nullptr);
}
