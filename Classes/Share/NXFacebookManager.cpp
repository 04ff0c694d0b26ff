/*
 * Keeps one shared Facebook manager, made on first use, that owns the session. It hands the
 * session's sign-in results to whichever screen is the current delegate. After a login it asks the
 * service for the signed-in user's uid and name.
 */
#include "Classes/Share/NXFacebookManager.h"

#include "Platform/Foundation/Singleton.h"

std::shared_ptr<NXFacebookManager> NXFacebookManager::sharedManager()
{
    static platform::Singleton<NXFacebookManager> instance;
    return instance.get([] { return std::make_shared<NXFacebookManager>(); });
}

// Replaces the delegate and asks for a session even when one already exists; adoptDelegate calls
// this only when there is no session yet.
void NXFacebookManager::initFacebookSessionWithDelegate(std::weak_ptr<NXFacebookManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    _session_ = FBSession::sessionForApplication(weak_from_this());
}

void NXFacebookManager::adoptDelegate(std::weak_ptr<NXFacebookManagerDelegate> delegate)
{
    if (_session_)
        mDelegate_ = std::move(delegate);
    else
        initFacebookSessionWithDelegate(std::move(delegate));
}

// Makes the session on first need, so resume always has one to act on.
void NXFacebookManager::resumeSession()
{
    if (!_session_)
        _session_ = FBSession::sessionForApplication(weak_from_this());
    _session_->resume();
}

void NXFacebookManager::sessionDidLogin(FBSession&, std::int64_t uid)
{
    if (auto delegate = mDelegate_.lock())
        delegate->facebookDidLogin();
    // The query is kept in a member so it outlives this call; a later login replaces it.
    userQuery_ = FBRequest::requestWithSession(_session_, weak_from_this());
    userQuery_->callParams(
        "facebook.fql.query", { { "query", "select uid,name from user where uid == " + std::to_string(uid) } });
}

void NXFacebookManager::sessionDidNotLogin(FBSession&)
{
    if (auto delegate = mDelegate_.lock())
        delegate->facebookCancel();
}
