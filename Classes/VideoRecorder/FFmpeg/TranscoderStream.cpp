/*
 * Checks a time stamp against the stream's window; with a nonzero duration, a stamp at or past the
 * window's end also stops the stream.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderStream.h"

TranscoderStream::Placement TranscoderStream::place(double seconds)
{
    if (seconds < startSeconds())
        return Placement::BeforeStart;
    if (duration_ > 0 && seconds >= startSeconds() + duration_ / 1e6) {
        stop();
        return Placement::AfterEnd;
    }
    return Placement::Inside;
}
