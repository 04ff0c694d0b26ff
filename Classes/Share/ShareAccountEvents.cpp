/*
 * Forwards each account event to the share screen through a weak pointer, so an event that arrives
 * after the screen is gone is dropped without effect.
 */
#include "Classes/Share/ShareAccountEvents.h"

#include "Classes/Share/ShareViewController.h"

template <typename Method> void ShareAccountEvents::tell(Method method)
{
    // The member function is called only on a screen that is still alive; otherwise nothing
    // happens.
    if (auto screen = screen_.lock())
        ((*screen).*method)();
}

void ShareAccountEvents::facebookDidLogin()
{
    tell(&ShareViewController::facebookDidLogin);
}

void ShareAccountEvents::facebookDidLogout()
{
    tell(&ShareViewController::facebookDidLogout);
}

void ShareAccountEvents::facebookCancel()
{
    tell(&ShareViewController::facebookCancel);
}

void ShareAccountEvents::flickrDidLogin()
{
    tell(&ShareViewController::flickrDidLogin);
}

void ShareAccountEvents::flickrDidLogout()
{
    tell(&ShareViewController::flickrDidLogout);
}

void ShareAccountEvents::flickrLoginFailed()
{
    tell(&ShareViewController::flickrLoginFailed);
}

void ShareAccountEvents::picasaDidLogin()
{
    tell(&ShareViewController::picasaDidLogin);
}

void ShareAccountEvents::picasaDidLogout()
{
    tell(&ShareViewController::picasaDidLogout);
}

void ShareAccountEvents::picasaLoginFailed()
{
    tell(&ShareViewController::picasaLoginFailed);
}

void ShareAccountEvents::twitterDidLogin()
{
    tell(&ShareViewController::twitterDidLogin);
}

void ShareAccountEvents::twitterDidLogout()
{
    tell(&ShareViewController::twitterDidLogout);
}

void ShareAccountEvents::authenticationFailed(const std::optional<ZWTwitterError>& error)
{
    // Only Twitter's failure carries data: the error's code is passed on, or 0 when no error came
    // with it.
    if (auto screen = screen_.lock())
        screen->twitterLoginFailedWithError(error ? error->code : 0);
}

void ShareAccountEvents::networkError()
{
    tell(&ShareViewController::networkError);
}
