#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/ActionSheet.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class Button;
class TextField;
}

class KLQHTTPRequest;

// The login sheet a request shows when it may ask the user: a sheet over the whole window with
// a toolbar (Cancel, the host, Login) and a grouped table of one field per section: the user
// name, the password and, for NTLM, the domain. Shown on the main thread, one at a time: a new
// sheet ends the request of the one it replaces with an authentication failure, so that request
// does not wait for an answer that cannot come.
class KLQAuthenticationDialog : public platform::ActionSheetDelegate,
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
    const std::shared_ptr<platform::ActionSheet>& loginDialog() const { return loginDialog_; }
    // "User", "Password", and for NTLM "Domain", in that order.
    const std::vector<std::shared_ptr<platform::TextField>>& fields() const { return fields_; }
    const std::shared_ptr<platform::Button>& loginButton() const { return loginButton_; }
    const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }

    // The table of fields: one row per section.
    int numberOfSectionsInTableView() const;
    std::string tableViewTitleForHeaderInSection(int section) const;
    std::string tableViewTitleForFooterInSection(int section) const;
    double tableViewHeightForHeaderInSection(int section) const;
    double tableViewHeightForFooterInSection(int section) const;

private:
    KLQAuthenticationDialog(std::shared_ptr<KLQHTTPRequest> request, Type type);
    static void present(const std::shared_ptr<KLQHTTPRequest>& request, Type type);
    const std::string& scheme() const;
    std::string host() const;
    std::shared_ptr<platform::View> makeToolbar(double width);
    std::shared_ptr<platform::Button> makeBarButton(
        const std::string& title, platform::Color colour, void (KLQAuthenticationDialog::*action)());
    double addSection(platform::View& table, int section, double y);
    void dismiss();
    std::string text(std::size_t field) const;

    std::shared_ptr<KLQHTTPRequest> request_;
    std::shared_ptr<platform::ActionSheet> loginDialog_;
    Type type_;
    std::vector<std::shared_ptr<platform::TextField>> fields_;
    std::shared_ptr<platform::Button> loginButton_;
    std::shared_ptr<platform::Button> cancelButton_;
};
