#pragma once

#include "Classes/Share/FBRequest.h"
#include "Classes/Share/NXUploadOperation.h"

#include <memory>
#include <string>
#include <vector>

// One photo to Facebook: the photo upload with the caption, then, for a photo with tags, one
// call that places every tag on it.
class NXFacebookUploadOperation : public NXUploadOperation {
public:
    // The caption is read as the job is made, on the main thread where the account keeps it.
    NXFacebookUploadOperation(std::int64_t imageID, std::vector<std::string> tags, std::string caption,
        std::shared_ptr<NXUploadManager> delegate);

    const std::vector<std::string>& tags() const { return mTags_; }
    // The tags as the addTag call takes them: a JSON list of places (x and y from 0 to 99) and
    // texts. `place` gives each tag's x and y.
    static std::string tagListJSON(const std::vector<std::string>& tags, const std::function<int()>& place);

    void requestDidLoad(FBRequest& request, const XMLNode& result);
    void requestDidFailWithError(FBRequest& request, const FBError& error);

protected:
    std::optional<platform::Size> redrawBounds() const override { return platform::Size { 720, 720 }; }
    void sendRequest(platform::Data jpeg) override;
    void cancelRequests() override;
    void releaseRequests() override;

private:
    class Answers;
    void sendTagsRequestUsingResult(const XMLNode& result);

    std::shared_ptr<FBRequest> mUpLoadRequest_;
    std::shared_ptr<FBRequest> mTagRequest_;
    std::vector<std::string> mTags_;
    std::string caption_;
    std::string mPid_;
    int mCount_ = 0;
    std::shared_ptr<Answers> answers_;
};
