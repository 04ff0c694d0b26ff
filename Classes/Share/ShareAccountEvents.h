#pragma once

#include "Classes/Flickr/NXFlickrManager.h"
#include "Classes/Flickr/NXFlickrViewController.h"
#include "Classes/Share/NXFacebookManager.h"
#include "Classes/Share/NXFacebookViewController.h"
#include "Classes/Share/NXPicasaManager.h"
#include "Classes/Share/NXPicasaViewController.h"
#include "Classes/Share/TwitterUploader/NXTwitterManagerDelegate.h"
#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"

#include <memory>

class ShareViewController;

// What the accounts and their screens tell the photo share screen, passed on while the screen
// lives. The accounts keep their listener weakly and the account screens keep it whole, so the
// share screen is owned by neither.
class ShareAccountEvents : public NXFacebookManagerDelegate,
                           public NXFacebookViewControllerDelegate,
                           public NXFlickrManagerDelegate,
                           public NXFlickrViewControllerDelegate,
                           public NXPicasaManagerDelegate,
                           public NXPicasaViewControllerDelegate,
                           public NXTwitterManagerDelegate,
                           public NXTwitterViewControllerDelegate {
public:
    explicit ShareAccountEvents(std::weak_ptr<ShareViewController> screen)
        : screen_(std::move(screen))
    {
    }

    void facebookDidLogin() override;
    void facebookDidLogout() override;
    void facebookCancel() override;
    void flickrDidLogin() override;
    void flickrDidLogout() override;
    void flickrLoginFailed() override;
    void picasaDidLogin() override;
    void picasaDidLogout() override;
    void picasaLoginFailed() override;
    void twitterDidLogin() override;
    void twitterDidLogout() override;
    void authenticationFailed(const std::optional<ZWTwitterError>& error) override;
    void networkError() override;

private:
    template <typename Method> void tell(Method method);

    std::weak_ptr<ShareViewController> screen_;
};
