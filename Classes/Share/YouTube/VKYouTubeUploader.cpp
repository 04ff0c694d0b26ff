/*
 * Runs one video upload on a worker thread. shareVideo signs in through a GDataService and runs
 * its own loop until the token arrives or authTimeout passes, then starts a resumable upload and
 * runs the loop until it ends. Tickets for the sign-in and the upload are started and cleared
 * under ticketMutex_, and cancelUpload takes them out under the same lock, so a cancel either
 * stops a request from starting or reaches it. Outcomes go to the weakly held delegate, and none
 * go to it after a cancel.
 */
#include "Classes/Share/YouTube/VKYouTubeUploader.h"

#include "Clients/FormEncoding.h"
#include "Clients/GDataEntry.h"
#include "Clients/GDataService.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cstdio>
#include <filesystem>

namespace {

// The sign-in wait runs the loop in slices of 0.001 and the upload wait in slices of 1.0, so a
// cancel or finished flag is seen at most one slice late.
constexpr double authPollInterval = 0.001;
constexpr double responsePollInterval = 1.0;

// Writes a coordinate with six fixed decimals, e.g. 55.75 gives "55.750000".
std::string numberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}

VKYouTubeUploader::VKYouTubeUploader(std::weak_ptr<YouTubeProtocol> delegate)
    : mDelegate_(std::move(delegate))
{
}

VKYouTubeUploader::~VKYouTubeUploader() = default;

void VKYouTubeUploader::setMUploadInfo(platform::Dictionary info)
{
    mUploadInfo_ = std::move(info);
    // A new upload starts uncancelled here, before its thread does: a Cancel pressed before that
    // thread has begun is not forgotten.
    mUploadIsCancelled_ = false;
}

std::string VKYouTubeUploader::info(const char* key) const
{
    return mUploadInfo_.get(key).stringValue();
}

// The worker thread.

void VKYouTubeUploader::shareVideo()
{
    // Cleared for this run; a cancel that came earlier still holds the cancelled flag, so the
    // upload and its wait below are skipped.
    mIsUploadFinished_ = false;
    resetAuthResponse();
    testStandaloneServiceAuth();
    waitForAuth();
    // An empty token counts as no token; after a cancel neither branch reports anything to the
    // delegate.
    if (mAuthToken_ && !mAuthToken_->empty() && !mUploadIsCancelled_) {
        youTubeService()->setAuthToken(*mAuthToken_);
        uploadVideo();
        waitForResponse();
    } else if (!mUploadIsCancelled_) {
        if (!mAuthError_) {
            // A sign-in that ended without a token, or never ended, has failed either way.
            mAuthError_ = authAnswered_
                ? GDataError { 403, "The sign-in gave no token." }
                : GDataError { networkErrorCode, "The sign-in did not answer.", networkErrorDomain };
        }
        if (auto delegate = this->delegate())
            delegate->uploadfinishedWithError(mAuthError_);
    }
    {
        // Whatever tickets remain are dropped, so a later run starts without them.
        std::lock_guard lock(ticketMutex_);
        mAuthTicket_.reset();
        mTicket_.reset();
    }
    resetAuthResponse();
}

void VKYouTubeUploader::testStandaloneServiceAuth()
{
    resetAuthResponse();
    auto service = youTubeService();
    // As the upload is: a cancel comes first and nothing is sent, or it finds the ticket. The
    // answer comes later on this thread's loop, never inside authenticate.
    std::lock_guard lock(ticketMutex_);
    if (mUploadIsCancelled_)
        return;
    // After a cancel the callback drops a late answer, so shareVideo finds no token and reports
    // nothing; otherwise it stores the token and error before raising authAnswered_, then releases
    // its own ticket.
    mAuthTicket_ = service->authenticate([this](std::optional<std::string> token, std::optional<GDataError> error) {
        if (mUploadIsCancelled_)
            return;
        mAuthToken_ = std::move(token);
        mAuthError_ = std::move(error);
        authAnswered_ = true;
        std::lock_guard lock(ticketMutex_);
        mAuthTicket_.reset();
    });
}

void VKYouTubeUploader::waitForAuth()
{
    // Runs this thread's loop, where the sign-in callback is delivered, until an answer comes, a
    // cancel is made or authTimeout has passed.
    const auto deadline = platform::Clock::now() + platform::Clock::duration(authTimeout);
    auto& loop = platform::RunLoop::current();
    while (!authAnswered_ && !mUploadIsCancelled_ && platform::Clock::now() < deadline)
        loop.runFor(authPollInterval);
    if (authAnswered_)
        return;
    // A sign-in given up on is no longer wanted: its connection goes with it.
    std::lock_guard lock(ticketMutex_);
    // The ticket may already be gone, taken by cancelUpload.
    if (mAuthTicket_)
        mAuthTicket_->cancel();
    mAuthTicket_.reset();
}

void VKYouTubeUploader::waitForResponse()
{
    auto& loop = platform::RunLoop::current();
    // There is no deadline: only the upload's finished callback or cancelUpload ends this loop.
    while (!mIsUploadFinished_)
        loop.runFor(responsePollInterval);
}

void VKYouTubeUploader::resetAuthResponse()
{
    // Done before and after each sign-in, so no token or error from an earlier run is taken for
    // this one's.
    mAuthToken_.reset();
    mAuthError_.reset();
    authAnswered_ = false;
}

std::shared_ptr<GDataService> VKYouTubeUploader::youTubeService()
{
    // Made once and kept; the chunk size makes the upload go in pieces.
    if (!mService_) {
        mService_ = std::make_shared<GDataService>("youtube", "Quorvel");
        mService_->setServiceUploadChunkSize(GDataService::defaultChunkSize);
    }
    const std::string user = info(UserName);
    const std::string password = info(UserPassword);
    // Credentials follow the current upload information on every call; if either is empty, both
    // are cleared.
    if (!user.empty() && !password.empty())
        mService_->setUserCredentials(user, password);
    else
        mService_->setUserCredentials("", "");
    return mService_;
}

void VKYouTubeUploader::uploadVideo()
{
    auto service = youTubeService();
    // The key is empty when the defaults hold none.
    service->setDeveloperKey(
        platform::UserDefaults::standard().stringForKey(GDataService::DeveloperKeyKey).value_or(""));
    const std::string url = GDataService::youTubeUploadURL() + "/resumable/feeds/api/users/"
        + percentEncoded(info(UserName)) + "/uploads";
    const std::string path = info(VFilePath);
    // Progress stops being reported once the upload is cancelled.
    auto progress = [this](std::uint64_t delivered, std::uint64_t total) {
        if (auto delegate = this->delegate(); delegate && !mUploadIsCancelled_)
            delegate->hasDeliveredByteCountOfTotalByteCount(delivered, total);
    };
    // Sets mIsUploadFinished_ even after a cancel, which ends waitForResponse; the returned text
    // is ignored.
    auto finished = [this](std::optional<std::string>, std::optional<GDataError> error) {
        if (auto delegate = this->delegate(); delegate && !mUploadIsCancelled_)
            delegate->uploadfinishedWithError(error);
        mIsUploadFinished_ = true;
    };
    // Started under the lock, so that a cancel either comes first and nothing is sent, or finds
    // the ticket to cancel.
    std::lock_guard lock(ticketMutex_);
    if (mUploadIsCancelled_)
        return;
    // The file's name is sent with the body, e.g. "/tmp/clip.mov" gives "clip.mov" with the type
    // "video/quicktime".
    mTicket_ = service->uploadFile(url, entryXML(mUploadInfo_), mimeTypeForPath(path),
        std::filesystem::path(path).filename().string(), path, progress, finished);
}

void VKYouTubeUploader::cancelUpload()
{
    std::shared_ptr<GDataServiceTicket> auth;
    std::shared_ptr<GDataServiceTicket> upload;
    {
        std::lock_guard lock(ticketMutex_);
        // Set under the lock, so a ticket start that takes the lock next sees it; both tickets are
        // moved out, leaving nothing for the worker to cancel again.
        mUploadIsCancelled_ = true;
        auth = std::move(mAuthTicket_);
        upload = std::move(mTicket_);
    }
    // Here rather than when the worker's wait next looks: until then the connection would go on
    // sending, and the service could be sent the last piece and publish the video.
    if (auth)
        auth->cancel();
    if (upload)
        upload->cancel();
    // Ends waitForResponse even when no upload started or its finished callback never comes.
    mIsUploadFinished_ = true;
}

// What is sent.

std::string VKYouTubeUploader::entryXML(const platform::Dictionary& info)
{
    // The title, the description and every tag are escaped before they go into the XML.
    auto text = [&info](const char* key) { return GDataEntry::escapedText(info.get(key).stringValue()); };
    std::string keywords;
    // Tags are joined with ", ", e.g. ["cat", "dog"] gives "cat, dog"; without a tag array the
    // keywords element is empty.
    if (const auto* tags = info.get(VTags).array()) {
        for (const auto& tag : *tags) {
            if (!keywords.empty())
                keywords += ", ";
            keywords += GDataEntry::escapedText(tag.stringValue());
        }
    }
    std::string xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<entry xmlns=\"http://www.w3.org/2005/Atom\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
          "xmlns:yt=\"http://gdata.youtube.com/schemas/2007\" xmlns:georss=\"http://www.georss.org/georss\" "
          "xmlns:gml=\"http://www.opengis.net/gml\"><media:group>"
          "<media:title type=\"plain\">"
        + text(VTitle) + "</media:title><media:description type=\"plain\">" + text(VDescription)
        + "</media:description><media:category scheme=\"http://gdata.youtube.com/schemas/2007/categories.cat\">"
          "Entertainment</media:category><media:keywords>"
        + keywords + "</media:keywords>";
    if (info.get(VPrivate).boolValue())
        xml += "<yt:private/>";
    xml += "</media:group>";
    // A place is added only when VGeoTags is a dictionary; e.g. (55.75, 37.62) writes "55.750000
    // 37.620000".
    if (const auto* place = info.get(VGeoTags).dictionary()) {
        const double latitude = place->get(VLatitude).doubleValue();
        const double longitude = place->get(VLongitude).doubleValue();
        // (-1, -1) is the library's mark for a video without a place.
        if (!(latitude == -1 && longitude == -1))
            xml += "<georss:where><gml:Point><gml:pos>" + numberText(latitude) + " " + numberText(longitude)
                + "</gml:pos></gml:Point></georss:where>";
    }
    return xml + "</entry>";
}

std::string VKYouTubeUploader::mimeTypeForPath(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    // The extension keeps its dot and is matched by exact case, so "clip.MP4" matches none of
    // these and gets "video/mov".
    if (extension == ".mov" || extension == ".MOV")
        return "video/quicktime";
    if (extension == ".mp4" || extension == ".m4v")
        return "video/mp4";
    if (extension == ".3gp")
        return "video/3gpp";
    return "video/mov";
}
