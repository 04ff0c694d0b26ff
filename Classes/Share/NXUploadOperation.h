#pragma once

#include "Classes/Share/NXUploadService.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Graphics/Geometry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NXUploadManager;
class UploadRequestState;

// One photo to one service. main() runs the course every service shares: report the start,
// read and encode the photo, wait while the share screen asks whether to stop, send, then turn
// the thread's run loop until the service has answered or the request is stopped. Each service
// fills in its own steps. A job reports one start, then at most one end or error.
class NXUploadOperation : public platform::Operation {
public:
    NXUploadOperation(NXUploadService service, std::int64_t imageID, std::shared_ptr<NXUploadManager> delegate);

    NXUploadService service() const { return service_; }
    std::int64_t mImageID() const { return mImageID_; }
    const std::shared_ptr<NXUploadManager>& delegate() const { return delegate_; }
    // The request the job belongs to; set by the queue before the job is added.
    void setRequest(std::shared_ptr<UploadRequestState> request) { request_ = std::move(request); }

protected:
    void main() final;

    // Whether the job may go on at all (the Twitter job first checks the network).
    virtual bool mayStart() { return true; }
    // The JPEG bytes to send; none when the photo cannot be read.
    virtual std::optional<platform::Data> prepareData();
    // Where a photo that is not upright is redrawn; nothing keeps its own size.
    virtual std::optional<platform::Size> redrawBounds() const { return std::nullopt; }
    virtual bool waitsOnHold() const { return true; }
    virtual double slice() const { return 1.0; }
    // The code the share screen reads when the photo yields nothing to send.
    virtual int missingPhotoErrorCode() const { return -1; }
    virtual void sendRequest(platform::Data jpeg) = 0;
    // The request is stopped: cancel what is still on the way.
    virtual void cancelRequests() { }
    virtual void releaseRequests() { }

    // For the services' answers, on the job's thread.
    void reportEnd();
    void reportError(const NXUploadError& error);
    bool isRequestCancelled() const;
    // Runs `stop`, on whatever thread stops the request, to keep the service's next step from
    // going out before this job's loop sees the stop; for a client that can be stopped from any
    // thread. Forgotten when the job's work returns.
    void stopOnAnyThread(std::function<void()> stop);
    bool isUploadCompleted() const { return mIsUploadCompleted_.load(std::memory_order_acquire); }
    void setIsUploadCompleted(bool completed) { mIsUploadCompleted_.store(completed, std::memory_order_release); }
    // The photo's JPEG at the queue's quality, redrawn upright into `bounds` when given.
    std::optional<platform::Data> encodedPhoto(std::optional<platform::Size> bounds) const;

private:
    void runCourse();
    bool claimOutcome();
    void waitForAnswers();

    NXUploadService service_;
    std::int64_t mImageID_;
    std::shared_ptr<NXUploadManager> delegate_;
    std::shared_ptr<UploadRequestState> request_;
    std::atomic<bool> mIsUploadCompleted_ = false;
    std::atomic<bool> outcomeReported_ = false;
    std::vector<int> stopHooks_;
};
