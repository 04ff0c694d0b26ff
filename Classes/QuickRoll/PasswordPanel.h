#pragma once

#include "Platform/Graphics/Geometry.h"

#include <functional>
#include <memory>

namespace platform {
class Button;
class ImageView;
class Label;
class TextField;
class View;
}

// The media lock password panel: over the whole screen a black, partly transparent layer holding
// the panel "Box1.png" with a secure field ("Enter Password"), a red error line, the unlock button
// "UnlockButton.png" and the cancel button "CancelNew.png". The typed text is checked against the
// `Password` setting through its hash, in constant time; the panel never holds the password
// itself. Main thread.
class PasswordPanel {
public:
    static constexpr double panelHeight = 120;

    // Over a screen of the given bounds, the panel `panelTop` points from its top.
    PasswordPanel(const platform::Rect& bounds, double panelTop);
    ~PasswordPanel();
    PasswordPanel(const PasswordPanel&) = delete;
    PasswordPanel& operator=(const PasswordPanel&) = delete;

    // Whether a lock password is set in the settings.
    static bool isPasswordSet();
    // The alert "Please set a Password in Settings" with "OK".
    static void showSetPasswordHint();

    // The unlock button calls `unlock`, the cancel button `cancel`.
    void setActions(std::function<void()> unlock, std::function<void()> cancel);
    // Adds the panel on top of the view; the field takes the keyboard.
    void showInView(const std::shared_ptr<platform::View>& view);
    void dismiss();
    bool isShown() const;

    // True when the typed text is the password. Otherwise (an empty field too) the field is
    // emptied and the error line says "Password do not match".
    bool checkPassword();

    const std::shared_ptr<platform::View>& mPasswordBg() const { return mPasswordBg_; }
    const std::shared_ptr<platform::TextField>& mPasswordTextfield() const { return mPasswordTextfield_; }
    const std::shared_ptr<platform::Label>& mPasswordErrorString() const { return mPasswordErrorString_; }

private:
    std::shared_ptr<platform::View> mPasswordBg_;
    std::shared_ptr<platform::ImageView> mUnlockPhotoView_;
    std::shared_ptr<platform::TextField> mPasswordTextfield_;
    std::shared_ptr<platform::Label> mPasswordErrorString_;
    std::shared_ptr<platform::Button> unlockButton_;
    std::shared_ptr<platform::Button> cancelButton_;
    std::function<void()> unlock_;
    std::function<void()> cancel_;
};
