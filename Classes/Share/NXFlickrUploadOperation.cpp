#include "Classes/Share/NXFlickrUploadOperation.h"

#include "Classes/Model/VKDataSource.h"

#include <cstdio>

class NXFlickrUploadOperation::Answers : public FlickrAPIRequestDelegate {
public:
    explicit Answers(NXFlickrUploadOperation& job)
        : job_(job)
    {
    }
    void flickrAPIRequestDidCompleteWithResponse(FlickrAPIRequest& request, const XMLNode& response) override
    {
        job_.requestDidComplete(request, response);
    }
    void flickrAPIRequestDidFailWithError(FlickrAPIRequest& request, int code, const std::string&) override
    {
        job_.requestDidFail(request, code);
    }

private:
    NXFlickrUploadOperation& job_;
};

NXFlickrUploadOperation::NXFlickrUploadOperation(std::int64_t imageID, std::vector<std::string> tags,
    NXFlickrUploadText text, std::shared_ptr<NXUploadManager> delegate)
    : NXUploadOperation(NXUploadServiceFlickr, imageID, std::move(delegate))
    , mTags_(std::move(tags))
    , text_(std::move(text))
    , answers_(std::make_shared<Answers>(*this))
{
}

std::string NXFlickrUploadOperation::prepareTagList(const std::vector<std::string>& tags)
{
    std::string list;
    for (const auto& tag : tags) {
        if (!list.empty())
            list += ' ';
        // A quote inside a tag cannot be written in the upload's syntax; it becomes an apostrophe.
        std::string text = tag;
        for (auto& c : text)
            if (c == '"')
                c = '\'';
        list += text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
    }
    return list;
}

std::shared_ptr<FlickrAPIRequest> NXFlickrUploadOperation::flickrRequest()
{
    if (!mFlickrRequest_)
        mFlickrRequest_ = std::make_shared<FlickrAPIRequest>(text_.context, answers_);
    return mFlickrRequest_;
}

void NXFlickrUploadOperation::sendRequest(platform::Data jpeg)
{
    auto request = flickrRequest();
    request->setSessionInfo(std::string(kUploadImageStep));
    // The title is the person's text and lands in a header line of the form: no quotes, no breaks.
    std::string fileName = text_.title.empty() ? "photo.jpg" : text_.title;
    std::erase_if(fileName, [](char c) { return c == '"' || c == '\r' || c == '\n'; });
    request->uploadImage(std::string(jpeg.begin(), jpeg.end()), fileName,
        { { "is_public", std::to_string(text_.isPublic ? 1 : 0) }, { "tags", prepareTagList(mTags_) } });
}

void NXFlickrUploadOperation::requestDidComplete(FlickrAPIRequest& request, const XMLNode& response)
{
    if (request.sessionInfo() != kUploadImageStep) {
        if (request.sessionInfo() == kSetImagePropertiesStep)
            setLocationOrEnd();
        else
            reportEnd();
        return;
    }
    photoID_ = response.valueForKeyPath("photoid").value_or("");
    setMeta();
}

// The follow-up calls share the one request, which sends one call at a time: each waits for the
// answer before it, and their failures are not the upload's.
//
// Every failure of the upload itself is reported, code 7 included. A job that let one pass would
// wait for a stop that never comes, since only a reported failure stops the request: the request
// would never end, and the share screen would keep its bar up and Done disabled until the person
// stopped it by hand.
void NXFlickrUploadOperation::requestDidFail(FlickrAPIRequest& request, int code)
{
    if (request.sessionInfo() == kUploadImageStep)
        reportError({ "Flickr", code, "" });
    else if (request.sessionInfo() == kSetImagePropertiesStep)
        setLocationOrEnd();
    else
        reportEnd();
}

// A stopped request sends no further step; the job's loop ends it.
void NXFlickrUploadOperation::setMeta()
{
    if (isRequestCancelled())
        return;
    auto request = flickrRequest();
    request->setSessionInfo(std::string(kSetImagePropertiesStep));
    request->callAPIMethodWithPOST("flickr.photos.setMeta",
        { { "photo_id", photoID_ }, { "title", text_.title }, { "description", text_.description } });
}

void NXFlickrUploadOperation::setLocationOrEnd()
{
    if (isRequestCancelled())
        return;
    const auto [latitude, longitude] = VKDataSource::sharedDataSource()->getLocationForMedia(mImageID());
    if (latitude == -1 && longitude == -1) {
        reportEnd();
        return;
    }
    char lat[32];
    char lon[32];
    std::snprintf(lat, sizeof lat, "%f", latitude);
    std::snprintf(lon, sizeof lon, "%f", longitude);
    auto request = flickrRequest();
    request->setSessionInfo(std::string(kSetLocationStep));
    request->callAPIMethodWithPOST("flickr.photos.geo.setLocation",
        { { "api_key", text_.context->key() }, { "photo_id", photoID_ }, { "lat", lat }, { "lon", lon } });
}

void NXFlickrUploadOperation::cancelRequests()
{
    if (mFlickrRequest_)
        mFlickrRequest_->cancel();
}

void NXFlickrUploadOperation::releaseRequests()
{
    mFlickrRequest_.reset();
}
