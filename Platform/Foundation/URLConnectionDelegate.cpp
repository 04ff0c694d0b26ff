/*
 * Gives the delegate's default answer when a connection meets an authentication challenge.
 */
#include "Platform/Foundation/URLConnectionDelegate.h"

#include "Platform/Foundation/URLAuthenticationChallenge.h"

namespace platform {

void URLConnectionDelegate::connectionDidReceiveAuthenticationChallenge(
    URLConnection&, URLAuthenticationChallenge& challenge)
{
    // A prior failure or a missing proposal both lead to going on without credentials.
    if (challenge.previousFailureCount() == 0 && challenge.proposedCredential())
        challenge.useCredential(*challenge.proposedCredential());
    else
        challenge.continueWithoutCredential();
}

}
