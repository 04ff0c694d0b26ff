/*
 * Builds the Picasa account form and drives sign-in and sign-out through the shared
 * NXPicasaManager. The form is a scroll view holding username, password, a sign-in button, a title
 * field and a description view. On appearing it fills the credentials from stored settings.
 * Sign-in copies the typed credentials into the manager, shows a spinner and starts the manager's
 * login on a later call. The manager answers through picasaDidLogin, picasaLoginFailed or
 * networkError, each of which removes the spinner and refreshes the button. Title and description
 * go back to the manager only in goBack, and the credentials are written to settings on
 * disappearing only while signed in.
 */
#include "Classes/Share/NXPicasaViewController.h"

#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/AccountScreenParts.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/TextView.h"

namespace {

// Where the form scrolls while the description is edited, above the keyboard.
constexpr double descriptionScroll = 140;

// True when the text has any character other than space, tab, CR or LF, so a username of "  "
// counts as empty.
bool hasText(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

// A missing key yields an empty string, which viewWillAppear treats as nothing stored.
std::string stored(std::string_view key)
{
    return platform::UserDefaults::standard().stringForKey(key).value_or("");
}

}

std::shared_ptr<NXPicasaViewController> NXPicasaViewController::create()
{
    return std::make_shared<NXPicasaViewController>();
}

std::shared_ptr<NXPicasaViewController> NXPicasaViewController::self()
{
    // shared_from_this needs the controller to be owned by a shared_ptr, which create() gives it.
    return std::static_pointer_cast<NXPicasaViewController>(shared_from_this());
}

void NXPicasaViewController::loadView()
{
    mScrollView_ = AccountScreenParts::formView(570);
    auto& form = *mScrollView_;
    double top = 14;
    mUsername_ = AccountScreenParts::addFieldRow(form, top, "Username", self());
    mPassword_ = AccountScreenParts::addFieldRow(form, top, "Password", self());
    mPassword_->setSecureTextEntry(true);
    // Every edit in either credential field re-checks whether the sign-in button may be enabled.
    for (const auto& field : { mUsername_, mPassword_ })
        field->addAction(platform::weakCallback(self(), &NXPicasaViewController::textDidChanged),
            platform::ControlEvents::EditingChanged);
    mLoginButton_ = AccountScreenParts::addButtonRow(
        form, top, "Sign in", platform::weakCallback(self(), &NXPicasaViewController::loginLogout));
    top += 10;
    mTitle_ = AccountScreenParts::addFieldRow(form, top, "Title", self());
    mDescription_ = AccountScreenParts::addTextViewRow(form, top, "Description", self(), 88);
    setView(mScrollView_);
}

void NXPicasaViewController::viewDidLoad()
{
    navigationItem().titleView = AccountScreenParts::navigationTitleLabel("Picasa");
    navigationItem().leftBarButtonItem = AccountScreenParts::backButtonItem(
        platform::weakCallback(self(), &NXPicasaViewController::goBack));
    auto manager = NXPicasaManager::sharedManager();
    // The form starts from the manager's upload text; goBack writes the edited text back.
    mTitle_->setText(manager->title());
    mDescription_->setText(manager->description());
}

void NXPicasaViewController::viewWillAppear(bool)
{
    auto manager = NXPicasaManager::sharedManager();
    // Only a non-empty stored value replaces the field and the manager's value; otherwise whatever
    // the manager already held stays.
    if (auto name = stored(VKSettingsKeys::PicasaUsername); !name.empty()) {
        mUsername_->setText(name);
        manager->setUserID(name);
    }
    if (auto password = stored(VKSettingsKeys::PicasaPassword); !password.empty()) {
        mPassword_->setText(password);
        manager->setPassword(password);
    }
    // The title follows the manager's status, then textDidChanged decides whether the button is
    // enabled.
    setButtonTitle(manager->loginStatus());
    textDidChanged();
}

void NXPicasaViewController::viewWillDisappear(bool)
{
    auto manager = NXPicasaManager::sharedManager();
    // Only a name the service accepted is kept; a signed-out manager has none to keep.
    if (!manager->loginStatus())
        return;
    // An account the settings cannot hold stays signed in for this run only.
    (void)VKSettingValues::storeText(VKSettingsKeys::PicasaUsername, manager->userID());
    (void)VKSettingValues::storeText(VKSettingsKeys::PicasaPassword, manager->password());
}

void NXPicasaViewController::setButtonTitle(bool signedIn)
{
    // The same localized text is used for both the visible title and the accessibility label.
    const std::string title = platform::localizedString(signedIn ? "Sign out" : "Sign in");
    mLoginButton_->setTitle(title, platform::ControlState::Normal);
    mLoginButton_->setAccessibilityLabel(title);
}

void NXPicasaViewController::textDidChanged()
{
    // Enabled while signed in, so sign-out is always possible; otherwise the username needs a
    // non-blank character and the password any character. For example, username " " with password
    // "x" leaves it disabled, while "a" with " " enables it.
    mLoginButton_->setEnabled(NXPicasaManager::sharedManager()->loginStatus()
        || (hasText(mUsername_->text()) && !mPassword_->text().empty()));
}

void NXPicasaViewController::textFieldDidBeginEditing(platform::TextField& field)
{
    textDidChanged();
    // Only the description view moves the form out of the keyboard's way; the check compares
    // addresses.
    if (&field == mDescription_.get())
        AccountScreenParts::descriptionDidBeginEditing(*this, *mScrollView_, descriptionScroll,
            platform::weakCallback(self(), &NXPicasaViewController::textViewEditingDone));
}

void NXPicasaViewController::textFieldDidEndEditing(platform::TextField& field)
{
    if (&field == mDescription_.get())
        AccountScreenParts::descriptionDidEndEditing(*this, *mScrollView_);
}

void NXPicasaViewController::textViewEditingDone()
{
    mDescription_->resignFirstResponder();
}

bool NXPicasaViewController::textFieldShouldReturn(platform::TextField& field)
{
    // Returning true lets the return key close the keyboard on any field.
    field.resignFirstResponder();
    return true;
}

void NXPicasaViewController::loginLogout()
{
    auto manager = NXPicasaManager::sharedManager();
    // Signed in means this press signs out: the manager logs out, the upload tick is cleared and
    // the delegate hears of it.
    if (manager->loginStatus()) {
        manager->doLogout();
        manager->setCanUpload(false);
        setButtonTitle(false);
        textDidChanged();
        if (mDelegate_)
            mDelegate_->picasaDidLogout();
        return;
    }
    // Without a network only an alert is shown, and the manager's credentials stay untouched.
    if (!AccountScreenParts::networkIsReachable()) {
        AccountScreenParts::showNetworkAlert();
        return;
    }
    // The manager reads these credentials when doLoginWithDelegate runs.
    manager->setUserID(mUsername_->text());
    manager->setPassword(mPassword_->text());
    if (auto navigation = navigationController())
        AccountScreenParts::addSpinner(*navigation->view(), spinnerTag);
    // Kept disabled while the sign-in is pending; each manager answer calls textDidChanged, which
    // enables it again.
    mLoginButton_->setEnabled(false);
    std::weak_ptr<NXPicasaViewController> weak = self();
    // Started through delayedCalls_ with a zero delay rather than directly; through the weak
    // pointer, a screen released in the meantime starts no sign-in.
    delayedCalls_.after(0, [weak] {
        if (auto screen = weak.lock())
            NXPicasaManager::sharedManager()->doLoginWithDelegate(screen);
    });
}

void NXPicasaViewController::removeSpinner()
{
    if (auto navigation = navigationController())
        AccountScreenParts::removeSpinner(*navigation->view(), spinnerTag);
}

void NXPicasaViewController::goBack()
{
    removeSpinner();
    auto manager = NXPicasaManager::sharedManager();
    // Title and description reach the manager only here, not on every edit.
    manager->setTitle(mTitle_->text());
    manager->setDescription(mDescription_->text());
    AccountScreenParts::leave(*this);
}

void NXPicasaViewController::picasaDidLogin()
{
    removeSpinner();
    auto manager = NXPicasaManager::sharedManager();
    // A successful sign-in both ticks the service for upload and marks the manager signed in.
    manager->setCanUpload(true);
    manager->setLoginStatus(true);
    setButtonTitle(true);
    textDidChanged();
    // The completed name the service knows, which is the one stored and resumed.
    mUsername_->setText(manager->userID());
    if (mDelegate_)
        mDelegate_->picasaDidLogin();
}

void NXPicasaViewController::picasaLoginFailed()
{
    removeSpinner();
    AccountScreenParts::showAlert("Login Error", "User ID or Password mismatch.");
    // A failed sign-in clears the upload tick but leaves the manager's login status as it was.
    NXPicasaManager::sharedManager()->setCanUpload(false);
    setButtonTitle(false);
    textDidChanged();
}

void NXPicasaViewController::networkError()
{
    removeSpinner();
    // The manager's state is left alone on a network error; the button is simply re-evaluated.
    textDidChanged();
    AccountScreenParts::showNetworkAlert();
}
