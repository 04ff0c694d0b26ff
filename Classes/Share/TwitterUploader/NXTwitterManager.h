#pragma once

#include "Classes/Share/TwitterUploader/NXTwitterManagerDelegate.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class NXPhotoUploadRequest;
class RTTwitterQueryController;

// The application's Twitter account, the one object the screens talk to: whether the user is
// signed in, signing in (by the PIN screen, which its delegate presents) and out, following a
// user (signing in first when needed), photo requests for the upload queue, and video posts.
// Main thread, but for preparePhotoUploadRequestForDelegate, which the upload job calls.
class NXTwitterManager : public NXTwitterQueryDelegate, public std::enable_shared_from_this<NXTwitterManager> {
public:
    static std::shared_ptr<NXTwitterManager> sharedManager();

    void doLoginWithDelegate(std::weak_ptr<NXTwitterManagerDelegate> delegate);
    void doLogout();
    void resumeSessionWithDelegate(std::weak_ptr<NXTwitterManagerDelegate> delegate);
    bool canUploadToTwitter() const { return loginStatus_; }
    void followDelegate(const std::string& user, std::weak_ptr<NXTwitterManagerDelegate> delegate);
    std::shared_ptr<NXPhotoUploadRequest> preparePhotoUploadRequestForDelegate(
        std::weak_ptr<NXTwitterQueryDelegate> delegate);
    void uploadVideoWithIdWithMessageDelegate(
        std::int64_t mediaId, const std::string& message, std::weak_ptr<NXTwitterQueryDelegate> delegate);
    void cancelVideoUpload();

    const std::string& description() const { return mDescription_; }
    void setDescription(std::string text) { mDescription_ = std::move(text); }
    bool canUpload() const { return mCanUpload_; }
    void setCanUpload(bool value) { mCanUpload_ = value; }
    bool loginStatus() const { return loginStatus_; }
    void setLoginStatus(bool value) { loginStatus_ = value; }
    bool hasPendingFollow() const { return mPendingReqInfo_.has_value(); }

    // The tags text of a video post: a blank, then each tag as "@tag", with "," between two.
    static std::string tagsText(const std::vector<std::string>& tags);

    // From the query controller.
    void authenticatedWithInfo(const platform::Value& info) override;
    void authenticationFailed(const std::optional<ZWTwitterError>& error) override;
    void authenticationCancelled() override;
    void queryExecutedInfo(const std::string& query, const platform::Value& info) override;
    void queryExecutionFailedInfo(const std::string& query, const ZWTwitterError& error) override;

private:
    NXTwitterManager();
    void resumeSavedLoginSession();
    void startSignIn(bool savedCredentials);
    // The query controller, made with the saved sign-in when there is none.
    std::shared_ptr<RTTwitterQueryController> controller();
    std::shared_ptr<NXTwitterManagerDelegate> liveDelegate() const { return mDelegate_.lock(); }

    bool loginStatus_ = false;
    std::weak_ptr<NXTwitterManagerDelegate> mDelegate_;
    std::string mDescription_;
    std::shared_ptr<RTTwitterQueryController> mTwitterQueryController_;
    // A follow waiting for the sign-in: the user's name.
    std::optional<std::string> mPendingReqInfo_;
    bool mCanUpload_ = false;
    // The upload job's thread may make the query controller while the main thread uses it.
    mutable std::mutex controllerLock_;
};
