/*
 * Keeps one shared Picasa Web Albums session: the account name and password, a photo service
 * signed in with them, the fetched album list and the album chosen for uploads. Signing in, fresh
 * or resumed from the stored name and password, goes through fetchAllAlbums when the network is
 * reachable. A successful album list marks the account signed in, picks or creates the upload
 * album, stores the credentials and tells the delegate. A 403 answer logs out and reports failure.
 * Callbacks hold the manager weakly, so answers that arrive after it is gone are dropped.
 */
#include "Classes/Share/NXPicasaManager.h"

#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/AccountScreenParts.h"
#include "Clients/FormEncoding.h"
#include "Clients/ServiceSettings.h"
#include "Platform/Foundation/Singleton.h"
#include "Platform/Foundation/UserDefaults.h"

#include <chrono>
#include <ctime>

namespace {

constexpr int forbidden = 403;

// Local time as text in the form year-month-day hours:minutes:seconds, used in the new album's
// summary; the 64 bytes amply hold the 19 characters.
std::string today()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts {};
    localtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

}

std::shared_ptr<NXPicasaManager> NXPicasaManager::sharedManager()
{
    static platform::Singleton<NXPicasaManager> instance;
    return instance.get([] { return std::make_shared<NXPicasaManager>(); });
}

// An empty or blank name stays empty, which is how resumeSessionWithDelegate tells that no account
// is stored; a name already holding '@' is only trimmed.
std::string NXPicasaManager::completedUserName(const std::string& typed)
{
    std::string name = trimmedText(typed);
    if (!name.empty() && name.find('@') == std::string::npos)
        name += defaultAccountDomain;
    return name;
}

std::string NXPicasaManager::albumFeedURL(const std::string& user)
{
    return GDataService::picasaURL() + "/data/feed/api/user/" + percentEncoded(user) + "?kind=album";
}

// The service is made once, but its credentials are set on every call from the current fields, and
// cleared when either the name or the password is empty.
std::shared_ptr<GDataService> NXPicasaManager::googlePhotosService()
{
    if (!mService_)
        mService_ = std::make_shared<GDataService>("lh2", albumName);
    if (!mUserID_.empty() && !mPassword_.empty())
        mService_->setUserCredentials(mUserID_, mPassword_);
    else
        mService_->setUserCredentials("", "");
    return mService_;
}

void NXPicasaManager::doLoginWithDelegate(std::weak_ptr<NXPicasaManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    // The name typed into the account screen is completed before use, and albumCreated_ is reset
    // so this sign-in may create the album once.
    mUserID_ = completedUserName(mUserID_);
    albumCreated_ = false;
    if (AccountScreenParts::networkIsReachable())
        fetchAllAlbums();
    else
        tellDelegate(&NXPicasaManagerDelegate::networkError);
}

void NXPicasaManager::resumeSessionWithDelegate(std::weak_ptr<NXPicasaManagerDelegate> delegate)
{
    mDelegate_ = std::move(delegate);
    auto& defaults = platform::UserDefaults::standard();
    const std::string user = completedUserName(defaults.stringForKey(VKSettingsKeys::PicasaUsername).value_or(""));
    if (user.empty())
        return;
    mUserID_ = user;
    mPassword_ = defaults.stringForKey(VKSettingsKeys::PicasaPassword).value_or("");
    // The delegate hears of a sign-in at once from the stored name, and again when the album list
    // confirms it; a 403 then logs out and reports failure.
    tellDelegate(&NXPicasaManagerDelegate::picasaDidLogin);
    albumCreated_ = false;
    if (AccountScreenParts::networkIsReachable())
        fetchAllAlbums();
    else
        tellDelegate(&NXPicasaManagerDelegate::networkError);
}

void NXPicasaManager::fetchAllAlbums()
{
    // Drops the old list and cancels any running fetch before starting a new one.
    mUserAlbumFeed_.reset();
    cancelRequest();
    std::weak_ptr<NXPicasaManager> weak = weak_from_this();
    mTicket_ = googlePhotosService()->fetchFeed(
        albumFeedURL(mUserID_), [weak](std::optional<GDataFeed> feed, std::optional<GDataError> error) {
            if (auto self = weak.lock())
                self->albumListFetchTicketFinishedWithFeedError(std::move(feed), std::move(error));
        });
}

void NXPicasaManager::albumListFetchTicketFinishedWithFeedError(
    std::optional<GDataFeed> feed, std::optional<GDataError> error)
{
    mUserAlbumFeed_ = std::move(feed);
    mTicket_.reset();
    // Only 403 counts as wrong credentials; any other error leaves the session as it was and tells
    // the delegate nothing.
    if (error) {
        if (error->code == forbidden) {
            doLogout();
            tellDelegate(&NXPicasaManagerDelegate::picasaLoginFailed);
        }
        return;
    }
    // The album is chosen, or its creation started, before the credentials are stored and the
    // delegate told.
    mLoginStatus_ = true;
    startUploadAfterFetchingAlbums();
    storeCredentials();
    tellDelegate(&NXPicasaManagerDelegate::picasaDidLogin);
}

void NXPicasaManager::startUploadAfterFetchingAlbums()
{
    if (!mUserAlbumFeed_)
        return;
    // The first album whose title matches albumName exactly is used; when none matches, one
    // creation starts.
    for (const auto& album : mUserAlbumFeed_->entries) {
        if (album.title == albumName) {
            mAlbumToUpload_ = album;
            return;
        }
    }
    createAnAlbum();
}

void NXPicasaManager::createAnAlbum()
{
    // One album per sign-in: a list read again before the new album shows must not make another.
    if (albumCreated_ || !mUserAlbumFeed_)
        return;
    albumCreated_ = true;
    // Posts to the feed's post link, or to the user's album feed address when the feed gives none.
    const std::string url = mUserAlbumFeed_->postLink.empty() ? albumFeedURL(mUserID_) : mUserAlbumFeed_->postLink;
    std::weak_ptr<NXPicasaManager> weak = weak_from_this();
    createTicket_ = googlePhotosService()->insertEntry(url,
        GDataEntry::albumXML(albumName, "Created " + today(), "private"),
        [weak](std::optional<GDataEntry> entry, std::optional<GDataError> error) {
            if (auto self = weak.lock())
                self->createAlbumTicketFinishedWithEntryError(std::move(entry), std::move(error));
        });
}

void NXPicasaManager::createAlbumTicketFinishedWithEntryError(
    std::optional<GDataEntry> entry, std::optional<GDataError> error)
{
    createTicket_.reset();
    // On failure albumToUpload stays empty and albumCreated_ stays set, so no second album is
    // tried before the next sign-in.
    if (error || !entry)
        return;
    mAlbumToUpload_ = std::move(entry);
}

void NXPicasaManager::cancelRequest()
{
    // Moving the ticket out clears the member before cancel runs.
    if (auto ticket = std::move(mTicket_))
        ticket->cancel();
}

void NXPicasaManager::doLogout()
{
    cancelRequest();
    if (auto ticket = std::move(createTicket_))
        ticket->cancel();
    mLoginStatus_ = false;
    mUserID_.clear();
    mPassword_.clear();
    mService_.reset();
    mAlbumToUpload_.reset();
    mUserAlbumFeed_.reset();
    // Logging out also forgets the stored name and password, so resumeSessionWithDelegate finds
    // nothing.
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey(VKSettingsKeys::PicasaUsername);
    defaults.removeObjectForKey(VKSettingsKeys::PicasaPassword);
}

void NXPicasaManager::storeCredentials() const
{
    // An account the settings cannot hold stays signed in for this run only.
    (void)VKSettingValues::storeText(VKSettingsKeys::PicasaUsername, mUserID_);
    (void)VKSettingValues::storeText(VKSettingsKeys::PicasaPassword, mPassword_);
}

// Calls the given delegate method through a member pointer; nothing happens when the delegate is
// gone.
void NXPicasaManager::tellDelegate(void (NXPicasaManagerDelegate::*call)())
{
    if (auto delegate = mDelegate_.lock())
        ((*delegate).*call)();
}
