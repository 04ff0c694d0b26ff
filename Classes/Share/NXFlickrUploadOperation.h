#pragma once

#include "Classes/Share/NXUploadOperation.h"
#include "Clients/FlickrAPIRequest.h"

#include <memory>
#include <string>
#include <vector>

// What a Flickr upload carries besides the photo, read from the account on the main thread as the
// job is made.
struct NXFlickrUploadText {
    std::shared_ptr<FlickrAPIContext> context;
    std::string title;
    std::string description;
    bool isPublic = false;
};

// One photo to Flickr: the upload with its tags and visibility, then the photo's title and
// description, then its place when the photo has one. The job ends once with the last answer.
class NXFlickrUploadOperation : public NXUploadOperation {
public:
    static constexpr std::string_view kUploadImageStep = "kUploadImageStep";
    static constexpr std::string_view kSetImagePropertiesStep = "kSetImagePropertiesStep";
    static constexpr std::string_view kSetLocationStep = "kSetLocationStep";

    NXFlickrUploadOperation(std::int64_t imageID, std::vector<std::string> tags, NXFlickrUploadText text,
        std::shared_ptr<NXUploadManager> delegate);

    const std::vector<std::string>& tags() const { return mTags_; }
    // The tags as the upload reads them: separated by blanks, a tag holding a blank in quotes.
    static std::string prepareTagList(const std::vector<std::string>& tags);

    std::shared_ptr<FlickrAPIRequest> flickrRequest();
    void requestDidComplete(FlickrAPIRequest& request, const XMLNode& response);
    void requestDidFail(FlickrAPIRequest& request, int code);

protected:
    double slice() const override { return 0.5; }
    void sendRequest(platform::Data jpeg) override;
    void cancelRequests() override;
    void releaseRequests() override;

private:
    class Answers;
    void setMeta();
    void setLocationOrEnd();

    std::shared_ptr<FlickrAPIRequest> mFlickrRequest_;
    std::vector<std::string> mTags_;
    NXFlickrUploadText text_;
    std::string photoID_;
    std::shared_ptr<Answers> answers_;
};
