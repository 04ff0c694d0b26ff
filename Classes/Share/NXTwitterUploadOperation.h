#pragma once

#include "Classes/Share/NXUploadOperation.h"
#include "Classes/Share/TwitterUploader/NXTwitterQueryDelegate.h"
#include "Classes/Share/TwitterUploader/NXUploadRequestInterface.h"

#include <memory>
#include <string>

// One photo to Twitter: the picture goes to the photo service and its address is posted with the
// account's text. Without a network the job fails at once.
class NXTwitterUploadOperation : public NXUploadOperation {
public:
    // The error of a job that finds no network: the platform's Mach domain, code 1.
    static constexpr const char* offlineErrorDomain = "NSMachErrorDomain";

    // The message is read as the job is made, on the main thread where the account keeps it.
    NXTwitterUploadOperation(std::int64_t imageID, std::string message, std::shared_ptr<NXUploadManager> delegate);

    void photoUploadSucceededWithInfo(const platform::Value& info);
    void photoUploadFailedWithError(const ZWTwitterError& error);

protected:
    bool mayStart() override;
    std::optional<platform::Data> prepareData() override;
    int missingPhotoErrorCode() const override;
    void sendRequest(platform::Data jpeg) override;
    void cancelRequests() override;
    void releaseRequests() override;

private:
    class Answers;

    // Shared with the request's own thread, which may still answer while it is cancelled; only
    // this job's work drops it.
    std::shared_ptr<NXUploadRequestInterface> mUploadRequest_;
    std::string message_;
    std::shared_ptr<Answers> answers_;
};
