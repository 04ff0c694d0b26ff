/*
 * Adapts argument vectors to a TranscodeRun and cancels runs through a shared counter: each run
 * notes the counter when it starts and counts itself cancelled once the counter differs.
 */
#include "Classes/VideoRecorder/FFmpeg/TranscoderDriver.h"

#include "Classes/VideoRecorder/FFmpeg/FrameQueue.h"
#include "Classes/VideoRecorder/FFmpeg/TranscodeRun.h"
#include "Classes/VideoRecorder/FFmpeg/TranscoderLog.h"

#include <atomic>

namespace {

std::atomic<unsigned> cancellations = 0;

} // namespace

int runTranscoder(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        if (argv[i])
            arguments.emplace_back(argv[i]);
    return runTranscoder(arguments);
}

int runTranscoder(const std::vector<std::string>& arguments)
{
    const unsigned cancellationsAtStart = cancellations.load(std::memory_order_acquire);
    // A run started after a cancel takes the raised value as its start, so that cancel never
    // reaches it.
    TranscodeRun run(
        [cancellationsAtStart] { return cancellations.load(std::memory_order_acquire) != cancellationsAtStart; });
    return run.run(arguments);
}

void cancelTranscoder()
{
    cancellations.fetch_add(1, std::memory_order_acq_rel);
    // Wakes a run blocked reading the frame ring so it can see the cancel.
    FrameQueue::shared().wakeReader();
}

std::string transcoderLastError()
{
    return TranscoderLog::lastError();
}
