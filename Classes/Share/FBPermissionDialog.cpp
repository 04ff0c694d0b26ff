/*
 * Opens the authorize page for one extended permission, passing the current session key. The
 * dialog succeeds as soon as the page heads for the permission success address; cancel and failure
 * go through the base dialog.
 */
#include "Classes/Share/FBPermissionDialog.h"

#include "Clients/FBSession.h"
#include "Clients/FormEncoding.h"
#include "Platform/Foundation/Bundle.h"

FBPermissionDialog::FBPermissionDialog(std::shared_ptr<FBSession> session, std::string permission)
    : FBDialog(std::move(session), platform::localizedString("Permission"))
    , permission_(std::move(permission))
{
}

void FBPermissionDialog::load()
{
    loadPage("/authorize.php",
        formEncoded({ { "api_key", session()->apiKey() }, { "v", "1.0" }, { "ext_perm", permission_ },
            { "session_key", session()->sessionKey() }, { "fbconnect", "1" }, { "next", successURL() },
            { "next_cancel", cancelURL() } }));
}

void FBPermissionDialog::pageDidSucceed(const platform::URL&)
{
    succeed();
}
