/*
 * Builds the password overlay once in the constructor, then only shows, hides and checks it. The
 * background holds the panel image, which holds the field, the error line and both buttons.
 * showInView clears the field and the error line and adds the background to a view; dismiss takes
 * it off, and isShown reads whether it has a superview. The buttons call whatever actions
 * setActions last stored, so they do nothing until it is called.
 */
#include "Classes/QuickRoll/PasswordPanel.h"

#include "Classes/Settings/VKLockPassword.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

namespace {

constexpr platform::Color errorRed { 1, 0.2, 0.2, 1 };

std::shared_ptr<platform::Button> imageButton(
    const platform::Rect& frame, const char* image, const char* disabled, const char* label)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    button->setImage(platform::BundleImages::named(image), platform::ControlState::Normal);
    // With no disabled image name, the button keeps no image of its own for the disabled state.
    if (disabled)
        button->setImage(platform::BundleImages::named(disabled), platform::ControlState::Disabled);
    button->setAccessibilityLabel(platform::localizedString(label));
    return button;
}

}

PasswordPanel::PasswordPanel(const platform::Rect& bounds, double panelTop)
{
    mPasswordBg_ = platform::View::create(bounds);
    mPasswordBg_->setBackgroundColor(platform::Color { 0, 0, 0, 0.7 });
    mPasswordBg_->setAccessibilityLabel("Password Panel");

    // Leaves a 10-point margin on each side: bounds 320 wide give a panel 300 wide at x = 10.
    const double width = bounds.size.width - 20;
    mUnlockPhotoView_ = platform::ImageView::create({ { 10, panelTop }, { width, panelHeight } });
    mUnlockPhotoView_->setImage(platform::BundleImages::named("Box1.png"));
    mUnlockPhotoView_->setUserInteractionEnabled(true);
    mPasswordBg_->addSubview(mUnlockPhotoView_);

    // Child frames are in the panel's own coordinates; the field sits 15 in from each side and 14
    // down.
    mPasswordTextfield_ = platform::TextField::create({ { 15, 14 }, { width - 30, 31 } });
    mPasswordTextfield_->setFont(platform::Font::named("Verdana", 16));
    mPasswordTextfield_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    mPasswordTextfield_->setSecureTextEntry(true);
    mPasswordTextfield_->setPlaceholder(platform::localizedString("Enter Password"));
    mUnlockPhotoView_->addSubview(mPasswordTextfield_);

    mPasswordErrorString_ = platform::Label::create({ { 15, 48 }, { width - 30, 20 } });
    mPasswordErrorString_->setFont(platform::Font::named("Verdana", 14));
    mPasswordErrorString_->setAdjustsFontSizeToFitWidth(true);
    mPasswordErrorString_->setMinimumFontSize(12);
    mPasswordErrorString_->setTextColor(errorRed);
    mPasswordErrorString_->setBackgroundColor(std::nullopt);
    mPasswordErrorString_->setTextAlignment(platform::TextAlignment::Center);
    mUnlockPhotoView_->addSubview(mPasswordErrorString_);

    // The two 100-wide buttons sit 20 apart around the panel's centre. For a width of 300, unlock
    // starts at x = 40 and cancel at x = 160.
    unlockButton_ = imageButton({ { width / 2 - 110, 74 }, { 100, 37 } }, "UnlockButton.png", nullptr, "Unlock");
    cancelButton_ = imageButton(
        { { width / 2 + 10, 74 }, { 100, 37 } }, "CancelNew.png", "CancelNewGrey.png", "Cancel");
    // The stored action is looked up at tap time, so actions set after construction still apply.
    unlockButton_->addAction(
        [this](platform::Control&) {
            if (unlock_)
                unlock_();
        },
        platform::ControlEvents::TouchUpInside);
    cancelButton_->addAction(
        [this](platform::Control&) {
            if (cancel_)
                cancel_();
        },
        platform::ControlEvents::TouchUpInside);
    mUnlockPhotoView_->addSubview(unlockButton_);
    mUnlockPhotoView_->addSubview(cancelButton_);
}

PasswordPanel::~PasswordPanel()
{
    // Takes the overlay off its superview and clears the field, so nothing stays on screen once
    // the panel is gone.
    dismiss();
}

bool PasswordPanel::isPasswordSet()
{
    return VKLockPassword::isSet();
}

void PasswordPanel::showSetPasswordHint()
{
    platform::AlertView::create(
        "", platform::localizedString("Please set a Password in Settings"), {}, platform::localizedString("OK"))
        ->show();
}

void PasswordPanel::setActions(std::function<void()> unlock, std::function<void()> cancel)
{
    unlock_ = std::move(unlock);
    cancel_ = std::move(cancel);
}

void PasswordPanel::showInView(const std::shared_ptr<platform::View>& view)
{
    // Each showing starts with an empty field and no error left over from an earlier try.
    mPasswordTextfield_->setText("");
    mPasswordErrorString_->setText("");
    view->addSubview(mPasswordBg_);
    mPasswordTextfield_->becomeFirstResponder();
}

void PasswordPanel::dismiss()
{
    // Gives up the keyboard and empties the field before removal, so the hidden field keeps no
    // typed text.
    mPasswordTextfield_->resignFirstResponder();
    mPasswordTextfield_->setText("");
    mPasswordBg_->removeFromSuperview();
}

bool PasswordPanel::isShown() const
{
    // True while the overlay has a superview, which it gains in showInView and loses in dismiss.
    return static_cast<bool>(mPasswordBg_->superview());
}

bool PasswordPanel::checkPassword()
{
    // An empty field is rejected without calling the verifier.
    const bool matches = !mPasswordTextfield_->text().empty() && VKLockPassword::verify(mPasswordTextfield_->text());
    if (!matches) {
        // Only the field is cleared for a fresh try. The error line stays until the next
        // showInView, even after a later success.
        mPasswordTextfield_->setText("");
        mPasswordErrorString_->setText(platform::localizedString("Password do not match"));
    }
    return matches;
}
