/*
 * Uploads one photo to Facebook as a job driven by answers. sendRequest posts the picture with its
 * caption. Each answer bumps a counter: with tags, the first answer's pid feeds one addTag call,
 * and the next answer ends the job; without tags, the first answer ends it. Both requests answer
 * through one Answers object that forwards to the job. cancelRequests stops whichever requests
 * exist, and releaseRequests drops them.
 */
#include "Classes/Share/NXFacebookUploadOperation.h"

#include <cstdio>
#include <random>

// The requests keep their delegate weakly; the job keeps this one for as long as it lives.
class NXFacebookUploadOperation::Answers : public FBRequestDelegate {
public:
    explicit Answers(NXFacebookUploadOperation& job)
        : job_(job)
    {
    }
    void requestDidLoad(FBRequest& request, const XMLNode& result) override { job_.requestDidLoad(request, result); }
    void requestDidFailWithError(FBRequest& request, const FBError& error) override
    {
        job_.requestDidFailWithError(request, error);
    }

private:
    NXFacebookUploadOperation& job_;
};

namespace {

// A JSON string's inside: quotes, backslashes and control characters escaped.
std::string jsonEscaped(const std::string& text)
{
    std::string escaped;
    // Bytes are read as unsigned char, so bytes at or above 0x80 (the parts of UTF-8 characters)
    // pass through unchanged and are not taken as control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            escaped += code;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

int randomPlace()
{
    // One generator per thread, seeded once; the modulo keeps each value within 0 to 99.
    thread_local std::minstd_rand generator { std::random_device {}() };
    return static_cast<int>(generator() % 100);
}

}

NXFacebookUploadOperation::NXFacebookUploadOperation(
    std::int64_t imageID, std::vector<std::string> tags, std::string caption, std::shared_ptr<NXUploadManager> delegate)
    : NXUploadOperation(NXUploadServiceFacebook, imageID, std::move(delegate))
    , mTags_(std::move(tags))
    , caption_(caption.empty() ? " " : std::move(caption))
    , answers_(std::make_shared<Answers>(*this))
{
}

std::string NXFacebookUploadOperation::tagListJSON(
    const std::vector<std::string>& tags, const std::function<int()>& place)
{
    std::string json = "[";
    for (const auto& tag : tags) {
        // A size above 1 means an entry already follows "[", so every tag after the first gets a
        // comma. For tags a and b with places 3, 7, 1, 2 the result is
        // [{"x":"3","y":"7","tag_text":"a"},{"x":"1","y":"2","tag_text":"b"}]; x is drawn before
        // y.
        if (json.size() > 1)
            json += ",";
        const int x = place();
        const int y = place();
        json += "{\"x\":\"" + std::to_string(x) + "\",\"y\":\"" + std::to_string(y) + "\",\"tag_text\":\""
            + jsonEscaped(tag) + "\"}";
    }
    return json + "]";
}

void NXFacebookUploadOperation::sendRequest(platform::Data jpeg)
{
    mUpLoadRequest_ = FBRequest::requestWithDelegate(answers_);
    // The file path is left empty; the picture travels as the call's data part.
    mUpLoadRequest_->setMFilePath({});
    // The request sends the picture as a PNG part of its own.
    auto picture = platform::Image::fromData(jpeg);
    mUpLoadRequest_->callParamsDataParam("facebook.photos.upload", { { "caption", caption_ } }, picture);
}

void NXFacebookUploadOperation::requestDidLoad(FBRequest&, const XMLNode& result)
{
    // A stopped request sends no further step; the job's loop ends it.
    if (isRequestCancelled())
        return;
    // Count 1 is the photo upload's answer, which starts the addTag call when there are tags. The
    // addTag answer (count 2), or an untagged upload's first answer, ends the job.
    ++mCount_;
    if (!mTags_.empty() && mCount_ == 1)
        sendTagsRequestUsingResult(result);
    else
        reportEnd();
}

void NXFacebookUploadOperation::requestDidFailWithError(FBRequest&, const FBError& error)
{
    // Setting the count to 2 means a later answer counts past 1, so it ends the job instead of
    // starting the tag step.
    mCount_ = 2;
    reportError({ error.domain, error.code, error.description });
}

void NXFacebookUploadOperation::sendTagsRequestUsingResult(const XMLNode& result)
{
    // With no pid in the answer, an empty pid is sent and the addTag call still goes out.
    mPid_ = result.valueForKeyPath("pid").value_or("");
    mTagRequest_ = FBRequest::requestWithDelegate(answers_);
    mTagRequest_->callParams("facebook.photos.addTag",
        { { "call_id", "0.0" }, { "v", "1.0" }, { "pid", mPid_ }, { "tags", tagListJSON(mTags_, randomPlace) } });
}

void NXFacebookUploadOperation::cancelRequests()
{
    // Either request may be null, such as the tag request before the upload has answered.
    for (const auto& request : { mUpLoadRequest_, mTagRequest_ })
        if (request)
            request->cancel();
}

void NXFacebookUploadOperation::releaseRequests()
{
    mUpLoadRequest_.reset();
    mTagRequest_.reset();
}
