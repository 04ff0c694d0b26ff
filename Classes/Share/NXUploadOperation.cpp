/*
 * Runs one upload job's shared course on the queue's thread and passes the service's answers back
 * to the queue. main() wraps the course in jobBegan and jobReturned, and drops the stop hooks
 * before the release, so a stop that comes later cannot reach a finished job. runCourse always
 * reports the start and encodes the photo before any wait on hold. It sends only while the request
 * is still live, then turns the run loop until claimOutcome marks the job complete or the request
 * is stopped. reportEnd and reportError both go through claimOutcome, so only the first outcome is
 * passed on.
 */
#include "Classes/Share/NXUploadOperation.h"

#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Share/NXUploadManager.h"
#include "Classes/Share/UploadRequestState.h"
#include "Platform/Foundation/RunLoop.h"

NXUploadOperation::NXUploadOperation(
    NXUploadService service, std::int64_t imageID, std::shared_ptr<NXUploadManager> delegate)
    : service_(service)
    , mImageID_(imageID)
    , delegate_(std::move(delegate))
{
}

void NXUploadOperation::main()
{
    // A job never given a request or a manager does nothing and sends no report, so neither
    // jobBegan nor jobReturned goes out.
    if (!request_ || !delegate_)
        return;
    delegate_->jobBegan(request_);
    runCourse();
    // The hooks are removed before releaseRequests and jobReturned, so a stop that comes later
    // runs nothing of this job's.
    for (int key : stopHooks_)
        request_->removeStopHook(key);
    stopHooks_.clear();
    releaseRequests();
    delegate_->jobReturned(request_);
}

void NXUploadOperation::stopOnAnyThread(std::function<void()> stop)
{
    stopHooks_.push_back(request_->addStopHook(std::move(stop)));
}

void NXUploadOperation::runCourse()
{
    // The start is reported even when mayStart then refuses, so every job that runs reports one
    // start.
    delegate_->uploadDidStartFor(service_, request_);
    if (!mayStart())
        return;
    if (!isRequestCancelled()) {
        // The photo is read and encoded before the wait on hold, so this work is not held up by
        // the question; it is thrown away if the answer stops the request.
        auto jpeg = prepareData();
        if (waitsOnHold())
            delegate_->waitWhileOnHold(*request_);
        // Checked again after the hold, since the share screen's answer may have stopped the
        // request; a stopped job sends nothing and falls through to the cancel step below.
        if (isRequestCancelled()) {
        } else if (!jpeg || jpeg->empty()) {
            reportError({ "FileMissingDomain", missingPhotoErrorCode(), "The photo could not be read." });
        } else {
            // Cleared just before sending, so waitForAnswers turns until an answer calls reportEnd
            // or reportError.
            setIsUploadCompleted(false);
            sendRequest(std::move(*jpeg));
            waitForAnswers();
        }
    }
    // Also reached when the stop came during the wait for answers; the service's pending calls are
    // cancelled before the queue hears of it.
    if (isRequestCancelled()) {
        cancelRequests();
        delegate_->uploadCancelled(request_);
    }
}

// The services' clients answer on this thread while its run loop turns; a stop from the share
// screen is seen within a few milliseconds rather than at the end of a slice.
void NXUploadOperation::waitForAnswers()
{
    auto& loop = platform::RunLoop::current();
    // runUntil also returns at the end of each slice, so the loop checks both flags again and goes
    // on until one of them is set.
    while (!isUploadCompleted() && !isRequestCancelled())
        loop.runUntil([this] { return isUploadCompleted() || isRequestCancelled(); }, slice());
}

std::optional<platform::Data> NXUploadOperation::prepareData()
{
    return encodedPhoto(redrawBounds());
}

std::optional<platform::Data> NXUploadOperation::encodedPhoto(std::optional<platform::Size> bounds) const
{
    auto image = VKDataSource::sharedDataSource()->getImageforID(mImageID_);
    if (!image)
        return std::nullopt;
    // Only a photo that is not upright is redrawn, at scale 1; upright photos are encoded as read,
    // and a redraw with no bounds keeps the photo's own size.
    if (image->orientation() != platform::ImageOrientation::Up) {
        const platform::Size target = bounds.value_or(image->size());
        auto upright = resizedImageWithContentModeBoundsInterpolationQuality(
            *image, 1, target, platform::InterpolationQuality::Default);
        if (!upright)
            return std::nullopt;
        image = std::move(upright);
    }
    return image->jpegData(delegate_->imageQuality());
}

bool NXUploadOperation::claimOutcome()
{
    // Marks the job complete whether or not this is the first outcome, so the run loop stops
    // either way; the exchange lets only the first caller through, e.g. an error after an end is
    // dropped.
    setIsUploadCompleted(true);
    return !outcomeReported_.exchange(true, std::memory_order_acq_rel);
}

void NXUploadOperation::reportEnd()
{
    if (claimOutcome())
        delegate_->uploadDidEndFor(service_, request_);
}

void NXUploadOperation::reportError(const NXUploadError& error)
{
    if (claimOutcome())
        delegate_->uploadErrorOccuredFor(service_, request_, error);
}

bool NXUploadOperation::isRequestCancelled() const
{
    return request_->isCancelled();
}
