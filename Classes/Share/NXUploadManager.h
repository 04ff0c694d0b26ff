#pragma once

#include "Classes/Share/NXUploadManagerDelegate.h"
#include "Classes/Share/NXUploadService.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class OperationQueue;
}

class UploadRequestState;

// The upload queue: every photo of a request to every ticked service, one job per pair, two
// jobs at a time, Facebook's first, then Twitter's, Flickr's and Picasa's. Jobs report on their
// own threads; the reports reach the delegate on the main thread, one at a time.
class NXUploadManager : public std::enable_shared_from_this<NXUploadManager> {
public:
    using MediaID = std::int64_t;
    static constexpr int maxConcurrentUploads = 2;

    static std::shared_ptr<NXUploadManager> sharedManager();
    NXUploadManager();
    ~NXUploadManager();

    // Main thread. A given delegate takes the place of the one set before.
    void uploadImagesWithDelegate(std::vector<MediaID> list, std::shared_ptr<NXUploadManagerDelegate> delegate);
    void cancelOperations();

    float imageQuality() const { return mImageQuality_.load(std::memory_order_acquire); }
    void setImageQuality(float quality) { mImageQuality_.store(quality, std::memory_order_release); }
    bool isUploadOnHold() const;
    void setIsUploadOnHold(bool hold);
    bool isUploadCancelled() const { return mIsUploadCancelled_.load(std::memory_order_acquire); }
    // Setting stops the current request for good; clearing only concerns the next one.
    void setIsUploadCancelled(bool cancelled);
    std::shared_ptr<NXUploadManagerDelegate> delegate() const;
    void setDelegate(std::shared_ptr<NXUploadManagerDelegate> delegate);

    // Reports of a request's jobs, from their threads. Those of a request that is stopped or no
    // longer the current one reach nobody.
    void uploadDidStartFor(NXUploadService service, const std::shared_ptr<UploadRequestState>& request);
    void uploadDidEndFor(NXUploadService service, const std::shared_ptr<UploadRequestState>& request);
    void uploadErrorOccuredFor(
        NXUploadService service, const std::shared_ptr<UploadRequestState>& request, const NXUploadError& error);
    void uploadCancelled(const std::shared_ptr<UploadRequestState>& request);
    // A job's work began or returned; the last of a stopped request tells the delegate.
    void jobBegan(const std::shared_ptr<UploadRequestState>& request);
    void jobReturned(const std::shared_ptr<UploadRequestState>& request);

    // Blocks a job's thread while the share screen asks whether to stop, without using the
    // processor; answers as soon as the question is answered or the request is stopped.
    void waitWhileOnHold(const UploadRequestState& request);

    void facebookUpload(const std::vector<MediaID>& list);
    void twitterUpload(const std::vector<MediaID>& list);
    void flickrUpload(const std::vector<MediaID>& list);
    void picasaUpload(const std::vector<MediaID>& list);

    // The jobs a request has handed to its queue, in order (what a test looks at).
    int enqueuedJobCount() const;

private:
    void enqueue(NXUploadService service, const std::vector<MediaID>& list);
    bool isCurrent(const std::shared_ptr<UploadRequestState>& request) const;
    void deliver(
        const std::shared_ptr<UploadRequestState>& request, std::function<void(NXUploadManagerDelegate&)> call);
    void deliverFailure(const std::shared_ptr<UploadRequestState>& request, NXUploadErrorReport report);
    void tellCancelled();
    void stopCurrentRequest();
    void wakeHeldJobs();

    std::vector<MediaID> mImageList_;
    std::unique_ptr<platform::OperationQueue> mUploadOperationQueue_;
    std::shared_ptr<NXUploadManagerDelegate> mDelegate_;
    std::atomic<bool> mIsUploadCancelled_ = false;
    std::atomic<float> mImageQuality_ = 0.5F;
    int enqueued_ = 0;

    std::shared_ptr<UploadRequestState> current_;
    mutable std::mutex stateMutex_;
    // Serialises the reports; held while the main thread runs one, which never takes it.
    std::mutex reportMutex_;
    mutable std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool mIsUploadOnHold_ = false;
};
