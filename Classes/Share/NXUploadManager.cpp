/*
 * Runs the shared upload queue. uploadImagesWithDelegate makes a fresh queue and a fresh
 * UploadRequestState, then queues one job per photo for each ticked service. Services are queued
 * in the fixed order Facebook, Twitter, Flickr, Picasa. Jobs carry their request state and report
 * back through uploadDidStartFor, uploadDidEndFor and uploadErrorOccuredFor; these forward to the
 * delegate on the main thread and wait for the call, but only while that request is still current.
 * stateMutex_ guards current_ and the delegate, holdMutex_ guards the hold flag and its condition,
 * and reportMutex_ lets one report through at a time. A stop cancels the request, wakes held jobs
 * and tells the delegate once no job is running.
 */
#include "Classes/Share/NXUploadManager.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Share/NXShareServices.h"
#include "Classes/Share/NXUploadOperation.h"
#include "Classes/Share/UploadRequestState.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Singleton.h"

std::shared_ptr<NXUploadManager> NXUploadManager::sharedManager()
{
    static platform::Singleton<NXUploadManager> instance;
    // The instance is created on first use by the given factory.
    return instance.get([] { return std::make_shared<NXUploadManager>(); });
}

NXUploadManager::NXUploadManager() = default;

// Dropping the queue neither waits for nor stops its jobs: each keeps what it needs.
NXUploadManager::~NXUploadManager() = default;

void NXUploadManager::uploadImagesWithDelegate(
    std::vector<MediaID> list, std::shared_ptr<NXUploadManagerDelegate> delegate)
{
    // A null delegate keeps the one already set.
    if (delegate)
        setDelegate(std::move(delegate));
    // A new queue for every batch; assigning it drops the previous one.
    mUploadOperationQueue_ = std::make_unique<platform::OperationQueue>();
    mUploadOperationQueue_->setMaxConcurrentOperationCount(maxConcurrentUploads);
    mImageList_ = std::move(list);
    {
        std::lock_guard lock(stateMutex_);
        // The previous request stops being current, so isCurrent drops its later reports; the new
        // state is built from the current cancel flag.
        current_ = std::make_shared<UploadRequestState>(isUploadCancelled());
    }
    enqueued_ = 0;
    const std::pair<NXUploadService, void (NXUploadManager::*)(const std::vector<MediaID>&)> services[] = {
        { NXUploadServiceFacebook, &NXUploadManager::facebookUpload },
        { NXUploadServiceTwitter, &NXUploadManager::twitterUpload },
        { NXUploadServiceFlickr, &NXUploadManager::flickrUpload },
        { NXUploadServicePicasa, &NXUploadManager::picasaUpload },
    };
    // Only services ticked at this moment get jobs.
    for (const auto& [service, upload] : services)
        if (NXShareServices::access(service).canUpload())
            (this->*upload)(mImageList_);
}

void NXUploadManager::facebookUpload(const std::vector<MediaID>& list)
{
    enqueue(NXUploadServiceFacebook, list);
}

void NXUploadManager::twitterUpload(const std::vector<MediaID>& list)
{
    enqueue(NXUploadServiceTwitter, list);
}

void NXUploadManager::flickrUpload(const std::vector<MediaID>& list)
{
    enqueue(NXUploadServiceFlickr, list);
}

void NXUploadManager::picasaUpload(const std::vector<MediaID>& list)
{
    enqueue(NXUploadServicePicasa, list);
}

void NXUploadManager::enqueue(NXUploadService service, const std::vector<MediaID>& list)
{
    // After cancelOperations there is no queue, so nothing is queued until the next batch.
    if (!mUploadOperationQueue_)
        return;
    std::shared_ptr<UploadRequestState> request;
    {
        std::lock_guard lock(stateMutex_);
        request = current_;
    }
    const auto& makeJob = NXShareServices::access(service).makeJob;
    for (auto mediaId : list) {
        // Checked before each photo, so a stop leaves the remaining photos unqueued.
        if (request->isCancelled())
            return;
        // The Twitter upload sends no tags.
        auto tags = service == NXUploadServiceTwitter
            ? std::vector<std::string>()
            : VKDataSource::sharedDataSource()->getAllTagsOfMedia(mediaId).value_or(std::vector<std::string>());
        // A missing makeJob or a null job skips that photo, and it is not counted.
        auto job = makeJob ? makeJob(mediaId, std::move(tags)) : nullptr;
        if (!job)
            continue;
        job->setRequest(request);
        mUploadOperationQueue_->addOperation(std::move(job));
        ++enqueued_;
    }
}

int NXUploadManager::enqueuedJobCount() const
{
    return enqueued_;
}

void NXUploadManager::cancelOperations()
{
    // The request is stopped before the queue's operations are cancelled, and the queue is then
    // released.
    stopCurrentRequest();
    if (mUploadOperationQueue_)
        mUploadOperationQueue_->cancelAllOperations();
    mUploadOperationQueue_.reset();
}

void NXUploadManager::setIsUploadCancelled(bool cancelled)
{
    // Setting the flag to true also stops the current request; false only clears the flag.
    mIsUploadCancelled_.store(cancelled, std::memory_order_release);
    if (cancelled)
        stopCurrentRequest();
}

void NXUploadManager::stopCurrentRequest()
{
    std::shared_ptr<UploadRequestState> request;
    {
        std::lock_guard lock(stateMutex_);
        request = current_;
    }
    if (!request)
        return;
    // cancel returns true when no job is running, so the delegate is told now; otherwise
    // jobReturned tells it when the last running job returns.
    const bool noneRunning = request->cancel();
    wakeHeldJobs();
    if (noneRunning)
        tellCancelled();
}

// The jobs held by the stop question see the stop.
void NXUploadManager::wakeHeldJobs()
{
    std::lock_guard lock(holdMutex_);
    holdChanged_.notify_all();
}

// Always on a later turn of the main loop: the share screen shows its stopping overlay after it
// stopped the queue, and must not hear of the end of the stop before that.
void NXUploadManager::tellCancelled()
{
    platform::performOnMainThread([self = shared_from_this()] {
        if (auto delegate = self->delegate())
            delegate->requestDidCancel();
    });
}

bool NXUploadManager::isUploadOnHold() const
{
    std::lock_guard lock(holdMutex_);
    return mIsUploadOnHold_;
}

void NXUploadManager::setIsUploadOnHold(bool hold)
{
    std::lock_guard lock(holdMutex_);
    mIsUploadOnHold_ = hold;
    holdChanged_.notify_all();
}

void NXUploadManager::waitWhileOnHold(const UploadRequestState& request)
{
    std::unique_lock lock(holdMutex_);
    // The predicate is checked under holdMutex_, and wakeHeldJobs takes the same mutex before
    // notifying, so a stop cannot slip in between the check and the wait.
    holdChanged_.wait(lock, [&] { return !mIsUploadOnHold_ || request.isCancelled(); });
}

std::shared_ptr<NXUploadManagerDelegate> NXUploadManager::delegate() const
{
    std::lock_guard lock(stateMutex_);
    return mDelegate_;
}

void NXUploadManager::setDelegate(std::shared_ptr<NXUploadManagerDelegate> delegate)
{
    std::lock_guard lock(stateMutex_);
    mDelegate_ = std::move(delegate);
}

bool NXUploadManager::isCurrent(const std::shared_ptr<UploadRequestState>& request) const
{
    std::lock_guard lock(stateMutex_);
    // The request must be the current one and must not be cancelled.
    return request == current_ && !request->isCancelled();
}

// Checked again on the main thread, where the share screen stops requests: a report that was
// on its way when the request stopped changes nothing.
void NXUploadManager::deliver(
    const std::shared_ptr<UploadRequestState>& request, std::function<void(NXUploadManagerDelegate&)> call)
{
    if (!isCurrent(request))
        return;
    // The job's thread blocks until the delegate call has run, so its report is handled before the
    // job goes on.
    platform::performOnMainThread(
        [self = shared_from_this(), request, call = std::move(call)] {
            auto delegate = self->delegate();
            if (delegate && self->isCurrent(request))
                call(*delegate);
        },
        platform::WaitUntilDone::Yes);
}

void NXUploadManager::uploadDidStartFor(NXUploadService, const std::shared_ptr<UploadRequestState>& request)
{
    // Holding reportMutex_ lets only one report through at a time, so counts and deliveries from
    // different jobs do not interleave.
    std::lock_guard lock(reportMutex_);
    request->countStart();
    deliver(request, [](NXUploadManagerDelegate& delegate) { delegate.requestDidStart(); });
}

void NXUploadManager::uploadDidEndFor(NXUploadService, const std::shared_ptr<UploadRequestState>& request)
{
    std::lock_guard lock(reportMutex_);
    request->countEnd();
    deliver(request, [](NXUploadManagerDelegate& delegate) { delegate.requestDidEnd(); });
}

// The failure stops its request here, on the failing job's thread, before the report waits for
// the main thread: the other jobs send no further step meanwhile.
void NXUploadManager::uploadErrorOccuredFor(
    NXUploadService service, const std::shared_ptr<UploadRequestState>& request, const NXUploadError& error)
{
    // fail returns true only for the request's first failure; later failures are only counted.
    const bool first = request->fail();
    // Held jobs are woken before reportMutex_ is taken, so they see the failure without waiting
    // for this report.
    wakeHeldJobs();
    std::lock_guard lock(reportMutex_);
    request->countEnd();
    if (first)
        deliverFailure(request, { error, service });
}

// The first failure reaches the share screen unless the screen stopped the request, or started
// another, while the report was on its way.
void NXUploadManager::deliverFailure(const std::shared_ptr<UploadRequestState>& request, NXUploadErrorReport report)
{
    // The same check runs before posting and again on the main thread, so a stop or a new batch in
    // between drops the report.
    const auto wanted = [this, request] {
        std::lock_guard lock(stateMutex_);
        return request == current_ && !request->isStoppedByScreen();
    };
    if (!wanted())
        return;
    platform::performOnMainThread(
        [self = shared_from_this(), wanted, report = std::move(report)] {
            auto delegate = self->delegate();
            if (delegate && wanted())
                delegate->requestDidErrorOccured(report);
        },
        platform::WaitUntilDone::Yes);
}

void NXUploadManager::uploadCancelled(const std::shared_ptr<UploadRequestState>& request)
{
    request->countCancellation();
}

void NXUploadManager::jobBegan(const std::shared_ptr<UploadRequestState>& request)
{
    request->jobBegan();
}

void NXUploadManager::jobReturned(const std::shared_ptr<UploadRequestState>& request)
{
    // When jobReturned returns true, the delegate is told of the cancellation on a later turn of
    // the main loop.
    if (request->jobReturned())
        tellCancelled();
}
