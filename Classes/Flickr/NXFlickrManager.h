#pragma once

#include "Clients/FlickrAPIContext.h"
#include "Clients/FlickrAPIRequest.h"

#include <memory>
#include <string>

namespace platform {
class Application;
}

// Who hears of the Flickr sign-in.
class NXFlickrManagerDelegate {
public:
    virtual ~NXFlickrManagerDelegate() = default;
    virtual void flickrDidLogin() = 0;
    virtual void flickrLoginFailed() { }
};

// The program's Flickr authorisation: the API context with the application's key and secret, the
// token (kept in the credentials file under FlickrAuthToken), the user name and the text and
// visibility of uploads. The token comes from the web sign-in: the service opens the application
// through its own address scheme with a frob, which is exchanged for the token. Main thread only.
class NXFlickrManager : public FlickrAPIRequestDelegate, public std::enable_shared_from_this<NXFlickrManager> {
public:
    // The address the service opens the application with after a sign-in.
    static constexpr std::string_view callbackScheme = "pelmo";
    static constexpr std::string_view callbackHost = "flickr-auth";
    static constexpr std::string_view kGetAuthTokenStep = "kGetAuthTokenStep";
    static constexpr std::string_view kCheckTokenStep = "kCheckTokenStep";

    static std::shared_ptr<NXFlickrManager> sharedManager();

    std::shared_ptr<FlickrAPIContext> flickrContext();
    std::shared_ptr<FlickrAPIRequest> flickrRequest();
    bool resumeSessionWithDelegate(std::weak_ptr<NXFlickrManagerDelegate> delegate);
    void setAndStoreFlickrAuthToken(const std::string& token);
    // Takes the URL only while a sign-in from the Flickr screen waits for it, and only once.
    bool applicationHandleOpenURL(platform::Application& application, const std::string& url);
    // The frob of an answer address of the expected scheme and host, else nothing.
    static std::optional<std::string> frobOfURL(const std::string& url);
    // The Flickr screen opens the sign-in page: the next answer address is awaited.
    void expectSignInAnswer() { signInPending_ = true; }
    bool canUploadToFlickr() const { return mLoginStatus_; }
    void doLogout();

    const std::string& flickrUserName() const { return mFlickrUserName_; }
    const std::string& title() const { return mTitle_; }
    void setTitle(std::string title) { mTitle_ = std::move(title); }
    const std::string& description() const { return mDescription_; }
    void setDescription(std::string description) { mDescription_ = std::move(description); }
    bool loginStatus() const { return mLoginStatus_; }
    void setLoginStatus(bool status) { mLoginStatus_ = status; }
    bool canUpload() const { return mCanUpload_; }
    void setCanUpload(bool canUpload) { mCanUpload_ = canUpload; }
    bool mIsPublic() const { return mIsPublic_; }
    void setMIsPublic(bool isPublic) { mIsPublic_ = isPublic; }
    void setDelegate(std::weak_ptr<NXFlickrManagerDelegate> delegate) { mDelegate_ = std::move(delegate); }

    void flickrAPIRequestDidCompleteWithResponse(FlickrAPIRequest& request, const XMLNode& response) override;
    void flickrAPIRequestDidFailWithError(FlickrAPIRequest& request, int code, const std::string& message) override;

private:
    void didLogin();

    std::shared_ptr<FlickrAPIContext> mFlickrContext_;
    std::shared_ptr<FlickrAPIRequest> mFlickrRequest_;
    std::string mFlickrUserName_;
    std::string mTitle_;
    std::string mDescription_;
    bool mLoginStatus_ = false;
    bool mCanUpload_ = false;
    bool mIsPublic_ = false;
    bool signInPending_ = false;
    std::weak_ptr<NXFlickrManagerDelegate> mDelegate_;
};
