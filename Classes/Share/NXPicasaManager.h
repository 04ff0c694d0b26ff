#pragma once

#include "Clients/GDataEntry.h"
#include "Clients/GDataService.h"

#include <memory>
#include <optional>
#include <string>

// Who hears of the Picasa sign-in, on the main thread.
class NXPicasaManagerDelegate {
public:
    virtual ~NXPicasaManagerDelegate() = default;
    virtual void picasaDidLogin() = 0;
    virtual void picasaLoginFailed() { }
    virtual void networkError() { }
};

// The Picasa Web Albums account: name and password (the password in the credentials file), the
// photo service signed in with them, the album list, and the album "Quorvel" that receives
// uploads, made private when the account has none. Reading the album list is the proof that the
// credentials are right. Main thread only.
class NXPicasaManager : public std::enable_shared_from_this<NXPicasaManager> {
public:
    static constexpr const char* albumName = "Quorvel";
    // Appended to a bare account name.
    static constexpr const char* defaultAccountDomain = "@gmail.com";

    static std::shared_ptr<NXPicasaManager> sharedManager();

    // The name as the service knows it: trimmed, with the default domain when it has none.
    static std::string completedUserName(const std::string& typed);
    // The user's album feed address, the name escaped as one path segment.
    static std::string albumFeedURL(const std::string& user);

    std::shared_ptr<GDataService> googlePhotosService();
    void doLoginWithDelegate(std::weak_ptr<NXPicasaManagerDelegate> delegate);
    void resumeSessionWithDelegate(std::weak_ptr<NXPicasaManagerDelegate> delegate);
    void fetchAllAlbums();
    void startUploadAfterFetchingAlbums();
    void createAnAlbum();
    void cancelRequest();
    void doLogout();
    bool canUploadToPicasa() const { return mLoginStatus_; }

    const std::string& userID() const { return mUserID_; }
    void setUserID(std::string user) { mUserID_ = std::move(user); }
    const std::string& password() const { return mPassword_; }
    void setPassword(std::string password) { mPassword_ = std::move(password); }
    const std::string& title() const { return mTitle_; }
    void setTitle(std::string title) { mTitle_ = std::move(title); }
    const std::string& description() const { return mDescription_; }
    void setDescription(std::string description) { mDescription_ = std::move(description); }
    bool loginStatus() const { return mLoginStatus_; }
    void setLoginStatus(bool status) { mLoginStatus_ = status; }
    bool canUpload() const { return mCanUpload_; }
    void setCanUpload(bool canUpload) { mCanUpload_ = canUpload; }
    const std::optional<GDataFeed>& albumFeed() const { return mUserAlbumFeed_; }
    const std::optional<GDataEntry>& albumToUpload() const { return mAlbumToUpload_; }

    void albumListFetchTicketFinishedWithFeedError(std::optional<GDataFeed> feed, std::optional<GDataError> error);
    void createAlbumTicketFinishedWithEntryError(std::optional<GDataEntry> entry, std::optional<GDataError> error);

private:
    void storeCredentials() const;
    void tellDelegate(void (NXPicasaManagerDelegate::*call)());

    std::string mUserID_;
    std::string mPassword_;
    std::string mTitle_;
    std::string mDescription_;
    bool mLoginStatus_ = false;
    bool mCanUpload_ = false;
    std::weak_ptr<NXPicasaManagerDelegate> mDelegate_;
    std::optional<GDataFeed> mUserAlbumFeed_;
    std::optional<GDataEntry> mAlbumToUpload_;
    std::shared_ptr<GDataService> mService_;
    std::shared_ptr<GDataServiceTicket> mTicket_;
    std::shared_ptr<GDataServiceTicket> createTicket_;
    bool albumCreated_ = false;
};
