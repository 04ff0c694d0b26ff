#include "KLQAuthenticationDialog.h"

#include "KLQHTTPRequest.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UI/TextField.h"

namespace {

std::mutex& presentingLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<KLQAuthenticationDialog>& dialogOnScreen()
{
    static std::shared_ptr<KLQAuthenticationDialog> dialog;
    return dialog;
}

constexpr double fieldHeight = 31;

}

KLQAuthenticationDialog::KLQAuthenticationDialog(std::shared_ptr<KLQHTTPRequest> request, Type type)
    : request_(std::move(request))
    , type_(type)
{
}

void KLQAuthenticationDialog::presentAuthenticationDialogForRequest(const std::shared_ptr<KLQHTTPRequest>& request)
{
    present(request, ServerAuthentication);
}

void KLQAuthenticationDialog::presentProxyAuthenticationDialogForRequest(const std::shared_ptr<KLQHTTPRequest>& request)
{
    present(request, ProxyAuthentication);
}

std::shared_ptr<KLQAuthenticationDialog> KLQAuthenticationDialog::currentDialog()
{
    std::lock_guard lock(presentingLock());
    return dialogOnScreen();
}

void KLQAuthenticationDialog::present(const std::shared_ptr<KLQHTTPRequest>& request, Type type)
{
    auto dialog = std::shared_ptr<KLQAuthenticationDialog>(new KLQAuthenticationDialog(request, type));
    std::shared_ptr<KLQAuthenticationDialog> replaced;
    {
        std::lock_guard lock(presentingLock());
        replaced = std::exchange(dialogOnScreen(), dialog);
    }
    if (replaced) {
        replaced->dismiss();
        replaced->request_->cancelAuthentication();
    }
    dialog->show();
}

void KLQAuthenticationDialog::show()
{
    bool proxy = type_ == ProxyAuthentication;
    auto url = platform::URL::parse(request_->url());
    std::string host = proxy ? request_->proxyHost() : (url ? url->host() : std::string());
    const auto& scheme = proxy ? request_->proxyAuthenticationScheme() : request_->authenticationScheme();
    const auto& realm = proxy ? request_->proxyAuthenticationRealm() : request_->authenticationRealm();
    bool inTheClear = scheme == "Basic" && (!url || url->scheme() != "https");
    std::string message = host + "\n" + (proxy ? "Login to this secure proxy server." : "Login to this secure server.");
    if (!realm.empty())
        message += "\n" + realm;
    message += std::string("\n")
        + (inTheClear ? "Password will be sent in the clear." : "Password will be sent securely.");
    loginDialog_ = platform::AlertView::create(host, message, weak_from_this(), "Cancel", { "Login" });
    std::vector<std::string> placeholders { "User", "Password" };
    if (scheme == "NTLM")
        placeholders.push_back("Domain");
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        auto field = platform::TextField::create({ { 20, 40 + double(i) * (fieldHeight + 8) }, { 280, fieldHeight } });
        field->setPlaceholder(placeholders[i]);
        field->setAccessibilityLabel(placeholders[i]);
        field->setSecureTextEntry(placeholders[i] == "Password");
        loginDialog_->addSubview(field);
        fields_.push_back(field);
    }
    loginDialog_->show();
}

std::string KLQAuthenticationDialog::text(std::size_t field) const
{
    return field < fields_.size() ? fields_[field]->text() : std::string();
}

void KLQAuthenticationDialog::loginWithCredentialsFromDialog()
{
    if (type_ == ProxyAuthentication) {
        request_->setProxyUsername(text(0));
        request_->setProxyPassword(text(1));
        if (fields_.size() > 2)
            request_->setProxyDomain(text(2));
    } else {
        request_->setUsername(text(0));
        request_->setPassword(text(1));
        if (fields_.size() > 2)
            request_->setDomain(text(2));
    }
    dismiss();
    request_->retryUsingSuppliedCredentials();
}

void KLQAuthenticationDialog::cancelAuthenticationFromDialog()
{
    request_->cancelAuthentication();
    dismiss();
}

void KLQAuthenticationDialog::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex)
{
    if (buttonIndex == alert.cancelButtonIndex())
        cancelAuthenticationFromDialog();
    else
        loginWithCredentialsFromDialog();
}

void KLQAuthenticationDialog::dismiss()
{
    {
        std::lock_guard lock(presentingLock());
        if (dialogOnScreen().get() == this)
            dialogOnScreen().reset();
    }
    if (loginDialog_ && loginDialog_->isVisible())
        loginDialog_->dismissWithClickedButtonIndex(loginDialog_->cancelButtonIndex(), false);
}
