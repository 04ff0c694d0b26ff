/*
 * Holds the application's single Twitter account state: whether the user is signed in, the query
 * controller that does the work, and a follow waiting for sign-in. sharedManager creates the
 * instance lazily, and most operations reach the controller through controller(), which builds one
 * from the saved sign-in on first use. The controller reports back through the
 * NXTwitterQueryDelegate overrides, which either finish a pending follow or pass the result on to
 * the screen's delegate, held weakly in mDelegate_. controllerLock_ guards only the controller
 * pointer, which the upload job may reach from its own thread.
 */
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Share/TwitterUploader/NXPhotoUploadRequest.h"
#include "Classes/Share/TwitterUploader/NXTwitterMediaKeys.h"
#include "Classes/Share/TwitterUploader/RTTwitterQueryController.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Services/Reachability.h"

#include <cstdio>

namespace {

std::mutex sharedLock;
// Cleared by the singleton reset hook, so the next sharedManager call creates a new manager.
std::shared_ptr<NXTwitterManager> shared;

std::string coordinate(double value)
{
    char text[64];
    // The "%f" format gives six decimals, so 51.5 becomes "51.500000".
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}

std::shared_ptr<NXTwitterManager> NXTwitterManager::sharedManager()
{
    std::lock_guard lock(sharedLock);
    if (!shared) {
        shared = std::shared_ptr<NXTwitterManager>(new NXTwitterManager());
        // The reset hook is registered once per process, even when the manager is created again
        // after a reset.
        static std::once_flag registered;
        std::call_once(registered, [] {
            platform::Singletons::registerReset([] {
                std::lock_guard lock(sharedLock);
                shared.reset();
            });
        });
    }
    return shared;
}

NXTwitterManager::NXTwitterManager()
{
    resumeSavedLoginSession();
}

void NXTwitterManager::resumeSavedLoginSession()
{
    // The signed-in state comes from the saved credentials at construction, before any screen
    // asks.
    loginStatus_ = RTTwitterQueryController::isTwitterLoggedIn();
}

std::shared_ptr<RTTwitterQueryController> NXTwitterManager::controller()
{
    std::lock_guard lock(controllerLock_);
    if (!mTwitterQueryController_)
        mTwitterQueryController_ = RTTwitterQueryController::initWithSavedAuthCredentials();
    return mTwitterQueryController_;
}

std::string NXTwitterManager::tagsText(const std::vector<std::string>& tags)
{
    // Tags {"a", "b"} give " @a,@b"; no tags give a single blank.
    std::string text = " ";
    for (std::size_t index = 0; index < tags.size(); ++index)
        text += (index ? ",@" : "@") + tags[index];
    return text;
}

// --- Signing in and out ---------------------------------------------------------------------------

void NXTwitterManager::doLoginWithDelegate(std::weak_ptr<NXTwitterManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    // A sign-in the user starts is never followed by a follow they asked for earlier.
    mPendingReqInfo_.reset();
    // With no network the delegate hears networkError and no controller is created.
    if (platform::Reachability::shared().internetConnectionStatus() == platform::NetworkStatus::NotReachable) {
        if (auto live = liveDelegate())
            live->networkError();
        return;
    }
    // A user already signed in resumes from the saved credentials; otherwise a fresh controller
    // starts a new sign-in.
    startSignIn(loginStatus_);
}

void NXTwitterManager::startSignIn(bool savedCredentials)
{
    auto made = savedCredentials ? RTTwitterQueryController::initWithSavedAuthCredentials()
                                 : RTTwitterQueryController::init();
    // The new controller replaces any old one, so later controller() calls reach this sign-in.
    made->setDelegate(weak_from_this());
    {
        std::lock_guard lock(controllerLock_);
        mTwitterQueryController_ = made;
    }
    auto screen = made->startLogin();
    // No screen means the sign-in cannot start; this is reported as a failure with no error, which
    // also clears a pending follow.
    if (!screen) {
        authenticationFailed(std::nullopt);
        return;
    }
    if (auto live = liveDelegate())
        live->presentModalViewControllerAnimated(screen, true);
}

// A manager signed in from the saved sign-in has made no query controller yet: one is made to sign
// out, so that the saved sign-in and the cookies go in every case, not only after a first use.
void NXTwitterManager::doLogout()
{
    loginStatus_ = false;
    // controller() creates one if needed, so old is never null.
    std::shared_ptr<RTTwitterQueryController> old = controller();
    {
        std::lock_guard lock(controllerLock_);
        mTwitterQueryController_.reset();
    }
    old->logOut();
    // A fresh controller is created after signing out so that later calls find one ready.
    controller();
}

void NXTwitterManager::resumeSessionWithDelegate(std::weak_ptr<NXTwitterManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    // Only an existing sign-in is announced; otherwise the delegate is kept but hears nothing.
    if (!loginStatus_)
        return;
    if (auto live = liveDelegate())
        live->twitterDidLogin();
}

void NXTwitterManager::authenticatedWithInfo(const platform::Value& info)
{
    loginStatus_ = true;
    // A sign-in started for a follow sends the follow instead of reporting the sign-in, and its
    // result arrives through queryExecutedInfo.
    if (mPendingReqInfo_) {
        platform::Dictionary parameters { { RTTwitterQueryController::UserNameKey,
            platform::Value(*mPendingReqInfo_) } };
        mPendingReqInfo_.reset();
        controller()->sendQueryParameters(RTTwitterQueryController::FollowUserQuery, parameters);
        return;
    }
    if (auto live = liveDelegate())
        live->authenticatedWithInfo(info);
}

void NXTwitterManager::authenticationFailed(const std::optional<ZWTwitterError>& error)
{
    auto live = liveDelegate();
    // While a follow is pending, the failure is told as the follow's failure, and a missing error
    // is sent as an empty one.
    if (mPendingReqInfo_) {
        mPendingReqInfo_.reset();
        if (live)
            live->queryExecutionFailed(error.value_or(ZWTwitterError {}));
        return;
    }
    if (live)
        live->authenticationFailed(error);
}

void NXTwitterManager::authenticationCancelled()
{
    auto live = liveDelegate();
    if (mPendingReqInfo_) {
        // Dropped, so that a later sign-in for something else follows nobody.
        mPendingReqInfo_.reset();
        if (live)
            live->queryExecutionCancelled();
        return;
    }
    if (live)
        live->authenticationCancelled();
}

// --- Following ------------------------------------------------------------------------------------

void NXTwitterManager::followDelegate(const std::string& user, std::weak_ptr<NXTwitterManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    if (loginStatus_) {
        auto queries = controller();
        // The manager takes the controller's reports again, since a video post sets the caller's
        // delegate on it.
        queries->setDelegate(weak_from_this());
        queries->sendQueryParameters(RTTwitterQueryController::FollowUserQuery,
            { { RTTwitterQueryController::UserNameKey, platform::Value(user) } });
        return;
    }
    // Kept first: a sign-in that cannot even start reports to the follow at once.
    mPendingReqInfo_ = user;
    // A new controller is used, not the saved sign-in.
    startSignIn(false);
}

void NXTwitterManager::queryExecutedInfo(const std::string&, const platform::Value& info)
{
    if (auto live = liveDelegate())
        live->queryExecutedWithInfo(info);
}

void NXTwitterManager::queryExecutionFailedInfo(const std::string&, const ZWTwitterError& error)
{
    if (auto live = liveDelegate())
        live->queryExecutionFailed(error);
}

// --- Posts ----------------------------------------------------------------------------------------

std::shared_ptr<NXPhotoUploadRequest> NXTwitterManager::preparePhotoUploadRequestForDelegate(
    std::weak_ptr<NXTwitterQueryDelegate> delegate)
{
    // The controller may be created here on the upload job's thread, which is why controller()
    // takes the lock.
    return controller()->getPhotoUploadRequestObject(std::move(delegate));
}

void NXTwitterManager::uploadVideoWithIdWithMessageDelegate(
    std::int64_t mediaId, const std::string& message, std::weak_ptr<NXTwitterQueryDelegate> delegate)
{
    auto queries = controller();
    // The video's reports go straight to the caller's delegate, not through the manager.
    queries->setDelegate(std::move(delegate));
    auto store = VKDataSource::sharedDataSource();
    auto media = store->getMediaforID(mediaId);
    // Missing tags give an empty list, so the tags text is a single blank.
    const auto tags = store->getAllTagsOfMedia(mediaId).value_or(std::vector<std::string> {});
    platform::Dictionary info { { std::string(NXTwitterMediaKeys::MediaTags), platform::Value(tagsText(tags)) } };
    // A video without a location sends no coordinates: (-1, -1) is a real place.
    const auto [latitude, longitude] = store->getLocationForMedia(mediaId);
    if (latitude != -1 || longitude != -1) {
        info.set(NXTwitterMediaKeys::MediaGeoLongitude, platform::Value(coordinate(longitude)));
        info.set(NXTwitterMediaKeys::MediaGeoLattitude, platform::Value(coordinate(latitude)));
    }
    // An unknown media id sends an empty path.
    queries->uploadAndPostVideoAtPathWithMessageInfo(
        media ? media->getAbsouluteMediaPath() : std::filesystem::path(), message, info);
}

void NXTwitterManager::cancelVideoUpload()
{
    std::shared_ptr<RTTwitterQueryController> queries;
    {
        std::lock_guard lock(controllerLock_);
        // Copied under the lock and used outside it; with no controller yet, nothing is cancelled.
        queries = mTwitterQueryController_;
    }
    if (queries)
        queries->cancelVideoUpload();
}
