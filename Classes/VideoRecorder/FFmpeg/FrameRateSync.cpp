/*
 * Decides how many copies of a frame constant-rate output emits, given its lead.
 */
#include "Classes/VideoRecorder/FFmpeg/FrameRateSync.h"

#include <cmath>

int constantRateCopies(double delta)
{
    if (delta < -1.1)
        return 0;
    if (delta > 1.1)
        return static_cast<int>(std::lrint(delta));
    return 1;
}
