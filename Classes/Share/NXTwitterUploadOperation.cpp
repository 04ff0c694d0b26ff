/*
 * Uploads one photo to Twitter. A nested Answers object receives the request's callbacks and
 * forwards them to the job. The job fails at once without a network, builds a JPEG from the media,
 * gets a request from the Twitter manager, registers a stop that can run on any thread, then sends
 * the picture with the message. Success ends the job through reportEnd and failure through
 * reportError, and cancelRequests and releaseRequests act on the single request.
 */
#include "Classes/Share/NXTwitterUploadOperation.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Share/NXUploadManager.h"
#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"
#include "Classes/Share/TwitterUploader/NXTwitterErrors.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Platform/Services/Reachability.h"

// Holds a plain reference to the job that made it, and the job keeps it alive through answers_.
class NXTwitterUploadOperation::Answers : public NXTwitterQueryDelegate {
public:
    explicit Answers(NXTwitterUploadOperation& job)
        : job_(job)
    {
    }
    void photoUploadSucceededWithInfo(const platform::Value& info) override { job_.photoUploadSucceededWithInfo(info); }
    void photoUploadFailedWithError(const ZWTwitterError& error) override { job_.photoUploadFailedWithError(error); }

private:
    NXTwitterUploadOperation& job_;
};

// An empty message is sent as a single space.
NXTwitterUploadOperation::NXTwitterUploadOperation(
    std::int64_t imageID, std::string message, std::shared_ptr<NXUploadManager> delegate)
    : NXUploadOperation(NXUploadServiceTwitter, imageID, std::move(delegate))
    , message_(message.empty() ? " " : std::move(message))
    , answers_(std::make_shared<Answers>(*this))
{
}

bool NXTwitterUploadOperation::mayStart()
{
    // Any status other than NotReachable lets the job go ahead.
    if (platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable)
        return true;
    reportError({ offlineErrorDomain, 1, "The network cannot be reached." });
    return false;
}

std::optional<platform::Data> NXTwitterUploadOperation::prepareData()
{
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mImageID());
    auto image = media ? media->generateImage() : std::nullopt;
    // Missing media or an image that cannot be made gives an empty Data rather than nothing; the
    // JPEG quality comes from the upload manager.
    return image ? image->jpegData(delegate()->imageQuality()) : platform::Data();
}

int NXTwitterUploadOperation::missingPhotoErrorCode() const
{
    return NXTwitterErrors::FileMissingCode;
}

void NXTwitterUploadOperation::sendRequest(platform::Data jpeg)
{
    mUploadRequest_ = NXTwitterManager::sharedManager()->preparePhotoUploadRequestForDelegate(answers_);
    // No request from the manager fails the job with the internal parse error and an empty
    // description.
    if (!mUploadRequest_) {
        reportError({ NXTwitterErrors::InternalParseErrorDomain, NXTwitterErrors::InternalParseErrorCode, "" });
        return;
    }
    // The status update is the photo's last step: a failure of another job of the request stops
    // it from that job's thread, before this job's loop would.
    std::weak_ptr<NXUploadRequestInterface> request = mUploadRequest_;
    stopOnAnyThread([request] {
        if (auto live = request.lock())
            live->cancelUpload();
    });
    // The JPEG bytes are copied into a string for the request.
    mUploadRequest_->uploadAndPostImageDataWithMessage(std::string(jpeg.begin(), jpeg.end()), message_);
}

void NXTwitterUploadOperation::photoUploadSucceededWithInfo(const platform::Value&)
{
    reportEnd();
}

void NXTwitterUploadOperation::photoUploadFailedWithError(const ZWTwitterError& error)
{
    reportError({ error.domain, error.code, error.localizedDescription });
}

void NXTwitterUploadOperation::cancelRequests()
{
    // A request that is already completed is not cancelled.
    if (mUploadRequest_ && !isUploadCompleted())
        mUploadRequest_->cancelUpload();
}

void NXTwitterUploadOperation::releaseRequests()
{
    mUploadRequest_.reset();
}
