/*
 * Shows a login sheet for a request that needs server or proxy credentials, draws its grouped
 * table by hand from the table-style methods, and hands the typed values back to the request.
 * present builds a dialog and swaps it into one process-wide slot under a lock. Whatever it
 * replaced is dismissed and has its authentication cancelled, then the new dialog is shown. show
 * stacks the toolbar, a notice and one section per field downward from a running y. Login writes
 * the fields to the request's server or proxy credentials and asks it to retry, while Cancel
 * cancels authentication. Both go through dismiss, which clears the slot only while it still holds
 * this dialog.
 */
#include "KLQAuthenticationDialog.h"

#include "KLQHTTPRequest.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/Window.h"

namespace {

// Guards only the slot below; as a function-local static it is built on first use from whichever
// thread gets there first.
std::mutex& presentingLock()
{
    static std::mutex lock;
    return lock;
}

// The one dialog on screen: present replaces it, and dismiss clears it.
std::shared_ptr<KLQAuthenticationDialog>& dialogOnScreen()
{
    static std::shared_ptr<KLQAuthenticationDialog> dialog;
    return dialog;
}

constexpr double fieldHeight = 31;
constexpr double rowHeight = 44;
constexpr double toolbarHeight = 44;
constexpr double sectionTitleHeight = 30;
constexpr platform::Color groupedBackground { 0.77, 0.80, 0.85, 1 };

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
    // Built with new because the constructor is private, which std::make_shared cannot reach.
    auto dialog = std::shared_ptr<KLQAuthenticationDialog>(new KLQAuthenticationDialog(request, type));
    std::shared_ptr<KLQAuthenticationDialog> replaced;
    {
        std::lock_guard lock(presentingLock());
        // Swapping under the lock means two presents can never both take the same old dialog.
        replaced = std::exchange(dialogOnScreen(), dialog);
    }
    // The old dialog is dismissed and its request cancelled outside the lock, because dismiss
    // takes the same non-recursive mutex itself.
    if (replaced) {
        replaced->dismiss();
        replaced->request_->cancelAuthentication();
    }
    dialog->show();
}

const std::string& KLQAuthenticationDialog::scheme() const
{
    // Proxy dialogs read the proxy's scheme and others the server's; the "NTLM" and "Basic" checks
    // below compare against this.
    return type_ == ProxyAuthentication ? request_->proxyAuthenticationScheme() : request_->authenticationScheme();
}

std::string KLQAuthenticationDialog::host() const
{
    if (type_ == ProxyAuthentication)
        return request_->proxyHost();
    // A URL that does not parse gives an empty host, so the toolbar title is blank.
    auto url = platform::URL::parse(request_->url());
    return url ? url->host() : std::string();
}

int KLQAuthenticationDialog::numberOfSectionsInTableView() const
{
    // NTLM adds a third section for the domain: NTLM gives 3 sections (User, Password, Domain),
    // while Basic gives 2.
    return scheme() == "NTLM" ? 3 : 2;
}

std::string KLQAuthenticationDialog::tableViewTitleForHeaderInSection(int section) const
{
    // Only the first section has a header, and it shows the realm.
    if (section != 0)
        return {};
    return type_ == ProxyAuthentication ? request_->proxyAuthenticationRealm() : request_->authenticationRealm();
}

std::string KLQAuthenticationDialog::tableViewTitleForFooterInSection(int section) const
{
    // Only the last section has a footer. It warns only for Basic over a URL that is not https or
    // does not parse: Basic on http gives "in the clear", Basic on https gives "securely", and
    // NTLM always gives "securely".
    if (section != numberOfSectionsInTableView() - 1)
        return {};
    auto url = platform::URL::parse(request_->url());
    bool inTheClear = scheme() == "Basic" && (!url || url->scheme() != "https");
    return inTheClear ? "Password will be sent in the clear." : "Password will be sent securely.";
}

double KLQAuthenticationDialog::tableViewHeightForHeaderInSection(int section) const
{
    // Heights match the titles above; a zero height makes addSection skip the label.
    return section == 0 ? sectionTitleHeight : 0;
}

double KLQAuthenticationDialog::tableViewHeightForFooterInSection(int section) const
{
    return section == numberOfSectionsInTableView() - 1 ? sectionTitleHeight : 0;
}

void KLQAuthenticationDialog::show()
{
    auto window = platform::Application::shared().keyWindow();
    // The sheet exists even when no window is found, so the cancel path's dismiss finds an unshown
    // sheet and leaves it alone.
    loginDialog_ = platform::ActionSheet::create("", weak_from_this(), "", "");
    loginDialog_->setActionSheetStyle(platform::ActionSheetStyle::BlackOpaque);
    // With no window there is nobody to ask: the request must not wait for an answer.
    if (!window) {
        cancelAuthenticationFromDialog();
        return;
    }
    loginDialog_->showInView(window);
    const auto bounds = window->bounds();
    auto table = platform::View::create(bounds);
    table->setBackgroundColor(groupedBackground);
    table->addSubview(makeToolbar(bounds.size.width));
    auto notice = platform::Label::create({ 0, toolbarHeight + 8, bounds.size.width, 20 });
    notice->setBackgroundColor(std::nullopt);
    notice->setTextColor(platform::Color { 0, 0, 0, 1 });
    notice->setTextAlignment(platform::TextAlignment::Center);
    notice->setText(
        type_ == ProxyAuthentication ? "Login to this secure proxy server." : "Login to this secure server.");
    table->addSubview(notice);
    // Starts below the toolbar (44) and the notice (8 + 20) with a gap: 80. Each section pushes it
    // further down.
    double y = toolbarHeight + 36;
    for (int section = 0; section < numberOfSectionsInTableView(); ++section)
        y = addSection(*table, section, y);
    loginDialog_->addSubview(table);
    if (!fields_.empty())
        fields_.front()->becomeFirstResponder();
}

std::shared_ptr<platform::View> KLQAuthenticationDialog::makeToolbar(double width)
{
    auto toolbar = platform::Toolbar::create({ 0, 0, width, toolbarHeight });
    toolbar->setBarStyle(platform::BarStyle::Black);
    cancelButton_ = makeBarButton(
        "Cancel", { 0.25, 0.25, 0.25, 1 }, &KLQAuthenticationDialog::cancelAuthenticationFromDialog);
    loginButton_ = makeBarButton(
        "Login", { 0.16, 0.38, 0.85, 1 }, &KLQAuthenticationDialog::loginWithCredentialsFromDialog);
    // The title takes the width left over after 180 points, which leaves room for the two 64-point
    // buttons and the fixed spaces.
    auto title = platform::Label::create({ 0, 0, width - 180, toolbarHeight });
    title->setBackgroundColor(std::nullopt);
    title->setTextColor(platform::Color { 1, 1, 1, 1 });
    title->setFont(platform::Font::boldSystemFont(17));
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setText(host());
    toolbar->setItems({ platform::BarButtonItem::fixedSpace(6), platform::BarButtonItem::withCustomView(cancelButton_),
        platform::BarButtonItem::flexibleSpace(), platform::BarButtonItem::withCustomView(title),
        platform::BarButtonItem::flexibleSpace(), platform::BarButtonItem::withCustomView(loginButton_),
        platform::BarButtonItem::fixedSpace(6) });
    return toolbar;
}

std::shared_ptr<platform::Button> KLQAuthenticationDialog::makeBarButton(
    const std::string& title, platform::Color colour, void (KLQAuthenticationDialog::*action)())
{
    auto button = platform::Button::create(platform::ButtonType::Custom);
    button->setTitle(title, platform::ControlState::Normal);
    button->setTitleColor(platform::Color { 1, 1, 1, 1 }, platform::ControlState::Normal);
    button->setBackgroundColor(colour);
    button->layer().setCornerRadius(5);
    button->setAccessibilityLabel(title);
    button->setFrame({ 0, 0, 64, 30 });
    button->addAction(
        [weak = weak_from_this(), action](platform::Control&) {
            if (auto dialog = weak.lock())
                ((*dialog).*action)();
        },
        platform::ControlEvents::TouchUpInside);
    return button;
}

double KLQAuthenticationDialog::addSection(platform::View& table, int section, double y)
{
    // Indexed by section. Section 2 exists only for NTLM, and there are at most 3 sections, so the
    // index stays within the array.
    static const char* const placeholders[] = { "User", "Password", "Domain" };
    const double width = table.bounds().size.width;
    // The lambda advances y, captured by reference, past each label it adds. A zero height (any
    // header but the first, any footer but the last) adds nothing.
    auto sectionTitle = [&](const std::string& text, double height) {
        if (height <= 0)
            return;
        auto label = platform::Label::create({ 20, y, width - 40, height });
        label->setBackgroundColor(std::nullopt);
        label->setTextColor(platform::Color { 0.3, 0.34, 0.42, 1 });
        label->setFont(platform::Font::systemFont(15));
        label->setText(text);
        table.addSubview(label);
        y += height;
    };
    sectionTitle(tableViewTitleForHeaderInSection(section), tableViewHeightForHeaderInSection(section));
    auto cell = platform::View::create({ 10, y, width - 20, rowHeight });
    cell->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    cell->layer().setCornerRadius(8);
    auto field = platform::TextField::create({ 10, (rowHeight - fieldHeight) / 2, width - 40, fieldHeight });
    field->setPlaceholder(placeholders[section]);
    field->setAccessibilityLabel(placeholders[section]);
    // Only the password field (section 1) hides what is typed.
    field->setSecureTextEntry(section == 1);
    cell->addSubview(field);
    // fields_ follows section order, so text(0), text(1) and text(2) are the user, the password
    // and the domain.
    fields_.push_back(field);
    table.addSubview(cell);
    // Trace for 2 sections from y = 80: header 30 brings y to 110, the cell spans 110–154, and y
    // becomes 164. Section 1 has no header, so its cell starts at 164 and y becomes 218. Its
    // footer 30 ends the table at 248.
    y += rowHeight + 10;
    sectionTitle(tableViewTitleForFooterInSection(section), tableViewHeightForFooterInSection(section));
    return y;
}

std::string KLQAuthenticationDialog::text(std::size_t field) const
{
    // An index past the fields gives an empty string.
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
    // Dismissed before the retry. If the retry shows a new dialog while this one still held the
    // slot, present would cancel authentication on this same request.
    dismiss();
    request_->retryUsingSuppliedCredentials();
}

void KLQAuthenticationDialog::cancelAuthenticationFromDialog()
{
    // Same order as the no-window path in show: the request is cancelled, then the slot and sheet
    // are cleared.
    request_->cancelAuthentication();
    dismiss();
}

void KLQAuthenticationDialog::dismiss()
{
    {
        std::lock_guard lock(presentingLock());
        // A replaced dialog's dismiss leaves its successor in the slot.
        if (dialogOnScreen().get() == this)
            dialogOnScreen().reset();
    }
    // Only a visible sheet is closed, so the no-window path and a second dismiss close nothing.
    if (loginDialog_ && loginDialog_->isVisible())
        loginDialog_->dismissWithClickedButtonIndex(-1, true);
}
