#pragma once

#include "Platform/UI/ViewController.h"
#include "ZWTwitterError.h"

#include <memory>
#include <optional>

namespace platform {
class Button;
class Label;
class TextField;
class WebView;
}

class ZWTwitterOAuthEngine;

// Told how the PIN sign-in ended, after the screen has gone.
class ZWTwitterPINViewControllerDelegate {
public:
    virtual ~ZWTwitterPINViewControllerDelegate() = default;
    virtual void twitterPINScreenDidAuthenticate() = 0;
    // Without an error when no sign-in could be tried.
    virtual void twitterPINScreenDidFail(const std::optional<ZWTwitterError>& error) = 0;
    virtual void twitterPINScreenDidCancel() = 0;
};

// The OAuth sign-in screen: Twitter's authorise page in a web view, a field for the PIN that page
// shows, Done and Cancel. Presented modally; as it first appears it asks for a request token and,
// once that comes, loads the page; Done trades the PIN for the access token. Both token steps run
// while the screen keeps answering: Cancel ends the sign-in at any time.
class ZWTwitterPINViewController : public platform::ViewController {
public:
    static std::shared_ptr<ZWTwitterPINViewController> create(
        std::shared_ptr<ZWTwitterOAuthEngine> engine, std::weak_ptr<ZWTwitterPINViewControllerDelegate> delegate);

    void loadView() override;
    void viewDidAppear(bool animated) override;

    void done();
    void cancel();

    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::shared_ptr<platform::TextField>& pinField() const { return pinField_; }

private:
    enum class Outcome { Authenticated, Failed, Cancelled };
    void finish(Outcome outcome, const std::optional<ZWTwitterError>& error = std::nullopt);

    std::shared_ptr<ZWTwitterOAuthEngine> engine_;
    std::weak_ptr<ZWTwitterPINViewControllerDelegate> delegate_;
    std::shared_ptr<platform::WebView> webView_;
    std::shared_ptr<platform::TextField> pinField_;
    std::shared_ptr<platform::Label> titleLabel_;
    bool started_ = false;
    bool exchangingPIN_ = false;
    bool finished_ = false;
};
