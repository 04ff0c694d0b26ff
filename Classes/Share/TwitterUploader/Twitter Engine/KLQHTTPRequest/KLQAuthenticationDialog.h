#pragma once

#include "Platform/UI/AlertView.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class TextField;
}

class KLQHTTPRequest;

// The login sheet a request shows when it may ask the user: the host, the realm, fields for the
// user name, the password and (for NTLM) the domain, and Cancel and Login. Shown on the main
// thread, one at a time: a new sheet ends the request of the one it replaces with an
// authentication failure, so that request does not wait for an answer that cannot come.
class KLQAuthenticationDialog : public platform::AlertViewDelegate,
                                public std::enable_shared_from_this<KLQAuthenticationDialog> {
public:
    enum Type { ServerAuthentication = 0, ProxyAuthentication = 1 };

    static void presentAuthenticationDialogForRequest(const std::shared_ptr<KLQHTTPRequest>& request);
    static void presentProxyAuthenticationDialogForRequest(const std::shared_ptr<KLQHTTPRequest>& request);
    // The sheet on screen, if any.
    static std::shared_ptr<KLQAuthenticationDialog> currentDialog();

    void show();
    void loginWithCredentialsFromDialog();
    void cancelAuthenticationFromDialog();

    Type type() const { return type_; }
    const std::shared_ptr<platform::AlertView>& loginDialog() const { return loginDialog_; }
    // "User", "Password", and for NTLM "Domain", in that order.
    const std::vector<std::shared_ptr<platform::TextField>>& fields() const { return fields_; }

    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

private:
    KLQAuthenticationDialog(std::shared_ptr<KLQHTTPRequest> request, Type type);
    static void present(const std::shared_ptr<KLQHTTPRequest>& request, Type type);
    void dismiss();
    std::string text(std::size_t field) const;

    std::shared_ptr<KLQHTTPRequest> request_;
    std::shared_ptr<platform::AlertView> loginDialog_;
    Type type_;
    std::vector<std::shared_ptr<platform::TextField>> fields_;
};
