#pragma once

#include "Classes/Share/YouTube/YouTubeProtocol.h"
#include "Platform/Foundation/Value.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class GDataService;
class GDataServiceTicket;

// Uploads one video to YouTube on a thread of its own: signs in with the account, waits for the
// token (10 s at most), then uploads the movie in pieces and waits for the end, telling its
// delegate of progress and the outcome. shareVideo is the thread's body; cancelUpload comes from
// the main thread and cancels the sign-in and the upload itself, so that nothing more is sent from
// that moment (not the rest of a piece, nor a further one); both waits end at their next check,
// without any outcome.
class VKYouTubeUploader {
public:
    // Keys of the upload information.
    static constexpr const char* UserName = "UserName";
    static constexpr const char* UserPassword = "UserPassword";
    static constexpr const char* VTitle = "VTitle";
    static constexpr const char* VDescription = "VDescription";
    static constexpr const char* VPrivate = "VPrivate";
    static constexpr const char* VTags = "VTags";
    static constexpr const char* VGeoTags = "VGeoTags";
    static constexpr const char* VLatitude = "VLatitude";
    static constexpr const char* VLongitude = "VLongitude";
    static constexpr const char* VFilePath = "VFilePath";
    static constexpr double authTimeout = 10.0;
    // The program's own error for a sign-in that never answered.
    static constexpr const char* networkErrorDomain = "com.network.error";
    static constexpr int networkErrorCode = 1009;

    explicit VKYouTubeUploader(std::weak_ptr<YouTubeProtocol> delegate);
    ~VKYouTubeUploader();

    void setMUploadInfo(platform::Dictionary info);
    void shareVideo();
    void cancelUpload();

    // The Atom entry that describes the video: title, description, category, keywords, private
    // flag and, when the video has a place, its point.
    static std::string entryXML(const platform::Dictionary& info);
    // The movie's type by its file name, "video/mov" when none is known.
    static std::string mimeTypeForPath(const std::string& path);

private:
    void testStandaloneServiceAuth();
    void waitForAuth();
    void waitForResponse();
    void resetAuthResponse();
    std::shared_ptr<GDataService> youTubeService();
    void uploadVideo();
    std::string info(const char* key) const;
    std::shared_ptr<YouTubeProtocol> delegate() const { return mDelegate_.lock(); }

    platform::Dictionary mUploadInfo_;
    std::shared_ptr<GDataService> mService_;
    // Guards the tickets and orders starting them against a cancel.
    std::mutex ticketMutex_;
    std::shared_ptr<GDataServiceTicket> mTicket_;
    std::shared_ptr<GDataServiceTicket> mAuthTicket_;
    std::optional<std::string> mAuthToken_;
    std::optional<GDataError> mAuthError_;
    std::weak_ptr<YouTubeProtocol> mDelegate_;
    std::atomic<bool> mIsUploadFinished_ = false;
    std::atomic<bool> mUploadIsCancelled_ = false;
    std::atomic<bool> authAnswered_ = false;
};
