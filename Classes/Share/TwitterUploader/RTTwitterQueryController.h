#pragma once

#include "Classes/Share/TwitterUploader/NXTwitterQueryDelegate.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterOAuthEngine.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterPINViewController.h"
#include "Clients/TwitVidClient.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NXPhotoUploadRequest;

// The work under the Twitter manager: the OAuth engine and its cached sign-in ("TAT"), the PIN
// screen, the follow query, the photo requests, and video posts through TwitVid, signed in first
// with an OAuth Echo header. Main thread, except getPhotoUploadRequestObject (any thread).
class RTTwitterQueryController : public ZWTwitterOAuthEngineDelegate,
                                 public ZWTwitterPINViewControllerDelegate,
                                 public TwitVidClientDelegate,
                                 public std::enable_shared_from_this<RTTwitterQueryController> {
public:
    // The query of the follow prompt, and its parameter.
    static constexpr const char* FollowUserQuery = "FollowUser";
    static constexpr const char* UserNameKey = "UserName";

    // Without an engine (init), or with one made from the saved sign-in (initWithSavedAuthCredentials).
    static std::shared_ptr<RTTwitterQueryController> init();
    static std::shared_ptr<RTTwitterQueryController> initWithSavedAuthCredentials();
    void setDelegate(std::weak_ptr<NXTwitterQueryDelegate> delegate) { mDelegate_ = std::move(delegate); }

    static bool isTwitterLoggedIn();
    // Signs out first; nothing when the application has no Twitter keys.
    std::shared_ptr<ZWTwitterPINViewController> startLogin();
    void logOut();
    void twitterSignOut();
    static void removeCachedTwitterOAuthData();

    void sendQueryParameters(const std::string& query, const platform::Dictionary& parameters);

    // A new photo request with the cached sign-in, reporting to `delegate`.
    std::shared_ptr<NXPhotoUploadRequest> getPhotoUploadRequestObject(std::weak_ptr<NXTwitterQueryDelegate> delegate);
    // Such a request for this controller's delegate, already started with the picture's bytes (an
    // empty text: none could be made) or with its file; without a message only the picture goes up.
    std::shared_ptr<NXPhotoUploadRequest> uploadAndPostImageDataWithMessage(
        std::string data, std::optional<std::string> message);
    std::shared_ptr<NXPhotoUploadRequest> uploadAndPostImageAtPathWithMessage(
        const std::filesystem::path& path, std::optional<std::string> message);

    // The info's "MediaTags", "MediaGeoLattitude" and "MediaGeoLongitude" (and the other media keys)
    // go with the video; a missing key sends nothing for it.
    void uploadAndPostVideoAtPathWithMessageInfo(
        const std::filesystem::path& path, const std::string& message, const platform::Dictionary& info);
    void cancelVideoUpload();
    bool isVideoUploadRequestCancelled() const { return !mVideoRequest_; }
    bool isTwitVidAuthenticationResponse() const { return mQueryInfo_.has_value(); }

    const std::shared_ptr<ZWTwitterOAuthEngine>& auth_engine() const { return mTwitterEngine_; }

    // ZWTwitterOAuthEngineDelegate.
    void storeCachedTwitterOAuthDataForUsername(const std::string& data, const std::string& username) override;
    std::optional<std::string> cachedTwitterOAuthDataForUsername(const std::string& username) override;
    void followUserInfoReceivedForRequest(const ZWTwitterRecords& records, const std::string& identifier) override;
    void requestFailedWithError(const std::string& identifier, const ZWTwitterError& error) override;

    // ZWTwitterPINViewControllerDelegate.
    void twitterPINScreenDidAuthenticate() override;
    void twitterPINScreenDidFail(const std::optional<ZWTwitterError>& error) override;
    void twitterPINScreenDidCancel() override;

    // TwitVidClientDelegate.
    void twitVidRequestDidAnswer(TwitVidRequest& request, const platform::Dictionary& answer) override;
    void twitVidRequestDidFail(TwitVidRequest& request, const TwitVidFailure& failure) override;
    void twitVidRequestDidSendBytes(TwitVidRequest&, std::uint64_t sent, std::uint64_t total) override;
    void twitVidRequestDidReceiveBytes(TwitVidRequest&, std::uint64_t received, std::uint64_t total) override;

    // How many sign-ins one video post may make.
    static constexpr int maximumTwitVidAttempts = 6;

private:
    RTTwitterQueryController() = default;
    void initTwitterEngineWithSavedCredentials(bool saved);
    // The name of the query an engine answer belongs to; nothing for any other request's answer.
    std::optional<std::string> queryAnswered(const std::string& identifier) const;
    void handleTwitVidAuthenticationProcess();
    void authenticateTwitVid();
    void startUpload(const platform::Dictionary& post);
    void endVideoPost();
    void failVideoPost(const ZWTwitterError& error);
    std::shared_ptr<NXTwitterQueryDelegate> liveDelegate() const { return mDelegate_.lock(); }

    std::shared_ptr<ZWTwitterOAuthEngine> mTwitterEngine_;
    std::shared_ptr<ZWTwitterPINViewController> twitterViewController_;
    std::weak_ptr<NXTwitterQueryDelegate> mDelegate_;
    std::optional<std::string> mRequestIdentifier_;
    std::shared_ptr<TwitVidClient> mTwitVidEngine_;
    std::shared_ptr<TwitVidRequest> mVideoRequest_;
    // The post waiting for the TwitVid sign-in; its presence marks the sign-in phase.
    std::optional<platform::Dictionary> mQueryInfo_;
    // The post under way, kept until the upload's own answer so a renewed sign-in sends it again.
    std::optional<platform::Dictionary> videoPost_;
    int mTwitVidRetryCount_ = 0;
    std::mutex queryLock_;
};
