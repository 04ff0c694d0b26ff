#pragma once

#include "Classes/Share/FBRequest.h"
#include "Clients/FBSession.h"

#include <memory>
#include <string>

// Who hears of the Facebook sign-in: the screen that asked for it.
class NXFacebookManagerDelegate {
public:
    virtual ~NXFacebookManagerDelegate() = default;
    virtual void facebookDidLogin() = 0;
    virtual void facebookCancel() = 0;
};

// The program's one Facebook session and the text that goes with uploads. Main thread only.
class NXFacebookManager : public FBSessionDelegate,
                          public FBRequestDelegate,
                          public std::enable_shared_from_this<NXFacebookManager> {
public:
    static std::shared_ptr<NXFacebookManager> sharedManager();

    void initFacebookSessionWithDelegate(std::weak_ptr<NXFacebookManagerDelegate> delegate);
    // Every screen that talks to Facebook, on creation: the delegate, and a session if none.
    void adoptDelegate(std::weak_ptr<NXFacebookManagerDelegate> delegate);
    const std::shared_ptr<FBSession>& session() const { return _session_; }
    void resumeSession();
    bool canUploadToFacebook() const { return _session_ && _session_->isConnected(); }

    const std::string& title() const { return mTitle_; }
    void setTitle(std::string title) { mTitle_ = std::move(title); }
    const std::string& description() const { return mDescription_; }
    void setDescription(std::string description) { mDescription_ = std::move(description); }
    bool canUpload() const { return mCanUpload_; }
    void setCanUpload(bool canUpload) { mCanUpload_ = canUpload; }
    std::weak_ptr<NXFacebookManagerDelegate> delegate() const { return mDelegate_; }
    void setDelegate(std::weak_ptr<NXFacebookManagerDelegate> delegate) { mDelegate_ = std::move(delegate); }

    void sessionDidLogin(FBSession& session, std::int64_t uid) override;
    void sessionDidNotLogin(FBSession& session) override;

private:
    std::shared_ptr<FBSession> _session_;
    std::string mTitle_;
    std::string mDescription_;
    bool mCanUpload_ = false;
    std::weak_ptr<NXFacebookManagerDelegate> mDelegate_;
    std::shared_ptr<FBRequest> userQuery_;
};
