#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"

#include "Platform/Foundation/Console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::atomic<int> level { AV_LOG_QUIET };
std::mutex lastErrorLock;
std::string lastErrorText;

// FFmpeg calls this from any of its threads.
void forward(void* context, int messageLevel, const char* format, va_list arguments)
{
    if (messageLevel > level.load(std::memory_order_relaxed))
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(context, messageLevel, format, arguments, line, sizeof line, &prefix);
    platform::printError("%s", line);
}

// In place from the start, so that FFmpeg is quiet even before the first run (a movie probed for
// its duration, say).
[[maybe_unused]] const bool routed = (av_log_set_callback(forward), true);

} // namespace

void TranscoderLog::beginRun(int runLevel)
{
    setLevel(runLevel);
    std::lock_guard guard(lastErrorLock);
    lastErrorText.clear();
}

void TranscoderLog::setLevel(int runLevel)
{
    level.store(runLevel, std::memory_order_relaxed);
}

void TranscoderLog::error(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    {
        std::lock_guard guard(lastErrorLock);
        lastErrorText = text;
    }
    if (level.load(std::memory_order_relaxed) >= AV_LOG_ERROR)
        platform::log("%s", text);
}

std::string TranscoderLog::lastError()
{
    std::lock_guard guard(lastErrorLock);
    return lastErrorText;
}
