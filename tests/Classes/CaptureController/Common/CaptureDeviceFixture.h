#pragma once

#include "Classes/CaptureController/Common/MediaCaptureCallBackDelegate.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Media/CaptureError.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A capture controller as the devices see it: it keeps every message in order and notes whether
// the captures came on the main thread.
class RecordingCaptureDelegate : public MediaCaptureCallBackDelegate {
public:
    void didCaptureMediaWithInfo(const MediaCaptureInfo& info) override
    {
        captures.push_back(info);
        allOnMainThread = allOnMainThread && platform::Thread::isMainThread();
    }
    void didCancelImagePicker() override { ++cancels; }
    void updateVideoRecordTimerForDefaultCamera(std::uint32_t seconds) override { durations.push_back(seconds); }
    void avFoundationErrorOccurred(const platform::CaptureError& error) override { errors.push_back(error); }
    void acquiringDeviceLockFailedWithError(const platform::CaptureError& error) override
    {
        lockFailures.push_back(error);
    }

    std::vector<MediaCaptureInfo> captures;
    bool allOnMainThread = true;
    int cancels = 0;
    std::vector<std::uint32_t> durations;
    std::vector<platform::CaptureError> errors;
    std::vector<platform::CaptureError> lockFailures;
};
