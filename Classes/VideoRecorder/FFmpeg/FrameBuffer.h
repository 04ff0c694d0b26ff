#pragma once

#include <cstddef>
#include <cstdint>

struct AVBufferRef;

// Sole owner of one converted frame's bytes. The bytes live in an FFmpeg buffer so that the
// transcoder can hand them to the encoder without copying; dropping the handle returns them to
// the pool they came from.
class FrameBuffer {
public:
    FrameBuffer() = default;
    explicit FrameBuffer(AVBufferRef* buffer);
    FrameBuffer(FrameBuffer&& other) noexcept;
    FrameBuffer& operator=(FrameBuffer&& other) noexcept;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    ~FrameBuffer();

    explicit operator bool() const { return buffer_ != nullptr; }
    std::uint8_t* data() const;
    std::size_t size() const;

    // Gives up ownership, for a caller that passes the buffer on to FFmpeg.
    [[nodiscard]] AVBufferRef* release();

private:
    AVBufferRef* buffer_ = nullptr;
};
