/*
 * Keeps one static table of NXShareServiceAccess entries, indexed by upload service, whose
 * function objects reach each service's shared manager. The share screen and the upload queue use
 * these entries, so a caller can replace any of them through access(), and reset() rebuilds the
 * table from the real managers. Each makeJob reads the manager's current text and settings at the
 * moment the job is made and passes them into the job. Facebook takes its signed-in state from
 * canUploadToFacebook and sets no setSignedIn; Picasa is the only entry with cancelRequest.
 */
#include "Classes/Share/NXShareServices.h"

#include "Classes/Flickr/NXFlickrManager.h"
#include "Classes/Flickr/NXFlickrViewController.h"
#include "Classes/Share/NXFacebookManager.h"
#include "Classes/Share/NXFacebookUploadOperation.h"
#include "Classes/Share/NXFacebookViewController.h"
#include "Classes/Share/NXFlickrUploadOperation.h"
#include "Classes/Share/NXPicasaManager.h"
#include "Classes/Share/NXPicasaUploadOperation.h"
#include "Classes/Share/NXPicasaViewController.h"
#include "Classes/Share/NXTwitterUploadOperation.h"
#include "Classes/Share/NXUploadManager.h"
#include "Classes/Share/ShareAccountEvents.h"
#include "Classes/Share/TwitterUploader/NXTwitterManager.h"
#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"

#include <array>

namespace {

using Tags = std::vector<std::string>;

// Until an account is wired in, a service only remembers whether it is ticked.
NXShareServiceAccess unwiredAccess()
{
    // The flag lives on the heap and is shared by both lambdas, so every copy of this access sees
    // the same tick.
    auto ticked = std::make_shared<bool>(false);
    NXShareServiceAccess access;
    access.canUpload = [ticked] { return *ticked; };
    access.setCanUpload = [ticked](bool value) { *ticked = value; };
    access.isSignedIn = [] { return false; };
    // Always returns null, which enqueue skips without counting.
    access.makeJob = [](std::int64_t, Tags) { return std::shared_ptr<NXUploadOperation>(); };
    return access;
}

// The accounts keep their own ticks and sign-ins; a job takes what it needs of its account as it
// is made, on the main thread, where the account lives.
template <typename Manager> void tickAndSignIn(NXShareServiceAccess& access, bool (Manager::*signedIn)() const)
{
    // Each call looks up the singleton again rather than holding onto a manager.
    access.canUpload = [] { return Manager::sharedManager()->canUpload(); };
    access.setCanUpload = [](bool value) { Manager::sharedManager()->setCanUpload(value); };
    // Calls the given const member on the manager; for Facebook that member is
    // canUploadToFacebook, not loginStatus.
    access.isSignedIn = [signedIn] { return (*Manager::sharedManager().*signedIn)(); };
}

template <typename Manager> void loginStatus(NXShareServiceAccess& access)
{
    tickAndSignIn(access, &Manager::loginStatus);
    // Only managers that have setLoginStatus get a setSignedIn.
    access.setSignedIn = [](bool value) { Manager::sharedManager()->setLoginStatus(value); };
}

NXShareServiceAccess facebookAccess()
{
    NXShareServiceAccess access;
    tickAndSignIn(access, &NXFacebookManager::canUploadToFacebook);
    // The account title is copied into the job when it is made, so a later edit does not change a
    // job already queued.
    access.makeJob = [](std::int64_t mediaId, Tags tags) -> std::shared_ptr<NXUploadOperation> {
        return std::make_shared<NXFacebookUploadOperation>(
            mediaId, std::move(tags), NXFacebookManager::sharedManager()->title(), NXUploadManager::sharedManager());
    };
    access.resumeSession = [](const std::shared_ptr<ShareAccountEvents>& events) {
        auto manager = NXFacebookManager::sharedManager();
        // The share screen's events are handed to the manager before the session is resumed.
        manager->adoptDelegate(events);
        manager->resumeSession();
    };
    access.accountScreen = [](const std::shared_ptr<ShareAccountEvents>& events) {
        auto screen = NXFacebookViewController::initWithNibNameBundle();
        // The screen is told it was opened for a photo upload.
        screen->setIsRequestForPhotoUpload(true);
        screen->setDelegate(events);
        return std::static_pointer_cast<platform::ViewController>(screen);
    };
    return access;
}

NXShareServiceAccess flickrAccess()
{
    NXShareServiceAccess access;
    loginStatus<NXFlickrManager>(access);
    access.makeJob = [](std::int64_t mediaId, Tags tags) -> std::shared_ptr<NXUploadOperation> {
        auto manager = NXFlickrManager::sharedManager();
        return std::make_shared<NXFlickrUploadOperation>(mediaId, std::move(tags),
            NXFlickrUploadText {
                manager->flickrContext(), manager->title(), manager->description(), manager->mIsPublic() },
            NXUploadManager::sharedManager());
    };
    access.resumeSession = [](const std::shared_ptr<ShareAccountEvents>& events) {
        NXFlickrManager::sharedManager()->resumeSessionWithDelegate(events);
    };
    access.accountScreen = [](const std::shared_ptr<ShareAccountEvents>& events) {
        auto screen = NXFlickrViewController::create();
        screen->setDelegate(events);
        return std::static_pointer_cast<platform::ViewController>(screen);
    };
    return access;
}

NXShareServiceAccess picasaAccess()
{
    NXShareServiceAccess access;
    loginStatus<NXPicasaManager>(access);
    access.makeJob = [](std::int64_t mediaId, Tags tags) -> std::shared_ptr<NXUploadOperation> {
        auto manager = NXPicasaManager::sharedManager();
        // An account with no upload album gives an empty feed string, which the upload target
        // treats as no album.
        const auto& album = manager->albumToUpload();
        return std::make_shared<NXPicasaUploadOperation>(mediaId, std::move(tags),
            NXPicasaUploadTarget { manager->googlePhotosService(), album ? album->feedLink : std::string(),
                manager->title(), manager->description() },
            NXUploadManager::sharedManager());
    };
    access.resumeSession = [](const std::shared_ptr<ShareAccountEvents>& events) {
        NXPicasaManager::sharedManager()->resumeSessionWithDelegate(events);
    };
    access.accountScreen = [](const std::shared_ptr<ShareAccountEvents>& events) {
        auto screen = NXPicasaViewController::create();
        screen->setDelegate(events);
        return std::static_pointer_cast<platform::ViewController>(screen);
    };
    access.cancelRequest = [] { NXPicasaManager::sharedManager()->cancelRequest(); };
    return access;
}

NXShareServiceAccess twitterAccess()
{
    NXShareServiceAccess access;
    loginStatus<NXTwitterManager>(access);
    // Tags are dropped here, and the message is the account's description.
    access.makeJob = [](std::int64_t mediaId, Tags) -> std::shared_ptr<NXUploadOperation> {
        return std::make_shared<NXTwitterUploadOperation>(
            mediaId, NXTwitterManager::sharedManager()->description(), NXUploadManager::sharedManager());
    };
    access.resumeSession = [](const std::shared_ptr<ShareAccountEvents>& events) {
        NXTwitterManager::sharedManager()->resumeSessionWithDelegate(events);
    };
    access.accountScreen = [](const std::shared_ptr<ShareAccountEvents>& events) {
        auto screen = NXTwitterViewController::initWithNibName(NXTwitterViewController::PhotoLayout);
        screen->setDelegate(events);
        return std::static_pointer_cast<platform::ViewController>(screen);
    };
    return access;
}

// Only the four listed services get a real account; any other value falls through to
// unwiredAccess.
NXShareServiceAccess accountAccess(NXUploadService service)
{
    switch (service) {
    case NXUploadServiceFacebook:
        return facebookAccess();
    case NXUploadServiceFlickr:
        return flickrAccess();
    case NXUploadServicePicasa:
        return picasaAccess();
    case NXUploadServiceTwitter:
        return twitterAccess();
    }
    return unwiredAccess();
}

std::array<NXShareServiceAccess, 4>& table()
{
    // Built once, on first use. Each value in NXUploadServicesInOrder must be below 4 to index the
    // array, and any slot not listed keeps empty function objects.
    static std::array<NXShareServiceAccess, 4> services = [] {
        std::array<NXShareServiceAccess, 4> made;
        for (auto service : NXUploadServicesInOrder)
            made[service] = accountAccess(service);
        return made;
    }();
    return services;
}

}

NXShareServiceAccess& NXShareServices::access(NXUploadService service)
{
    // No bounds check is made. The returned reference points into the static table, so a change
    // made through it is seen by every later caller.
    return table()[service];
}

void NXShareServices::reset()
{
    // Only the listed services are rebuilt, which also discards any replacement that was put in
    // their place.
    for (auto service : NXUploadServicesInOrder)
        table()[service] = accountAccess(service);
}
