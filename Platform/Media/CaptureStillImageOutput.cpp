#include "Platform/Media/CaptureStillImageOutput.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Media/CameraFeed.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/CaptureDeviceInput.h"
#include "Platform/Media/CaptureSession.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

// The handset's still capture takes about this long from the shutter to the picture; the screens
// that follow a shot (the capture's white flash of 0.3 s, the manual save screen's grab of what
// was last shown) are timed around it.
constexpr double stillCaptureTime = 0.4;

struct DeliveryHold {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

// Never destroyed: a capture thread may still wait on it while the process exits.
DeliveryHold& deliveryHold()
{
    static auto* hold = new DeliveryHold;
    return *hold;
}

void waitWhileDeliveriesHeld()
{
    auto& hold = deliveryHold();
    std::unique_lock lock(hold.mutex);
    hold.released.wait(lock, [&] { return !hold.held; });
}

}

std::shared_ptr<CaptureStillImageOutput> CaptureStillImageOutput::create()
{
    return std::make_shared<CaptureStillImageOutput>();
}

void CaptureStillImageOutput::captureStillImageAsynchronouslyFromConnection(
    const std::shared_ptr<CaptureConnection>& connection, CompletionHandler handler)
{
    auto error = refusal(connection);
    auto shared = std::make_shared<CompletionHandler>(std::move(handler));
    bool started = Thread::detach([handler = shared, error = std::move(error)] {
        Thread::setName("still capture");
        if (error) {
            (*handler)(std::nullopt, error);
            return;
        }
        Thread::sleepFor(stillCaptureTime);
        auto frame = CameraFeed::shared().nextFrame();
        waitWhileDeliveriesHeld();
        (*handler)(frame, std::nullopt);
    });
    if (started)
        return;
    // The shot fails as any other does, after the caller has returned.
    RunLoop::current().post([handler = std::move(shared)] {
        (*handler)(std::nullopt, CaptureError { CaptureErrorDomain, -11800, "The picture could not be taken" });
    });
}

std::optional<CaptureError> CaptureStillImageOutput::refusal(const std::shared_ptr<CaptureConnection>& connection) const
{
    if (captureFailure_)
        return captureFailure_;
    const auto& own = connections();
    const auto session = this->session();
    const auto camera = session ? session->videoInput() : nullptr;
    if (!connection || std::find(own.begin(), own.end(), connection) == own.end() || !session || !session->isRunning()
        || !camera || !camera->device()->isConnected())
        return CaptureError { CaptureErrorDomain, -11803, "Cannot Record" };
    return std::nullopt;
}

Data CaptureStillImageOutput::jpegStillImageNSDataRepresentation(const CameraFrame& sampleBuffer)
{
    return sampleBuffer.jpeg ? *sampleBuffer.jpeg : sampleBuffer.image.jpegData(0.9);
}

void CaptureStillImageOutput::setCaptureFailure(std::optional<CaptureError> error)
{
    captureFailure_ = std::move(error);
}

void CaptureStillImageOutput::setDeliveriesHeld(bool held)
{
    auto& hold = deliveryHold();
    {
        std::lock_guard lock(hold.mutex);
        hold.held = held;
    }
    hold.released.notify_all();
}

bool CaptureStillImageOutput::deliveriesHeld()
{
    auto& hold = deliveryHold();
    std::lock_guard lock(hold.mutex);
    return hold.held;
}

}
