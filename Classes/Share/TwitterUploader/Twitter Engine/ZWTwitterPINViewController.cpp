/*
 * Runs the PIN sign-in screen against a ZWTwitterOAuthEngine. loadView builds the bar, the web
 * view and the PIN row. viewDidAppear starts the request-token step once and loads the authorise
 * page it returns, and done sends the typed PIN for the access token. Every way out (Cancel, a
 * failed step or a granted token) goes through finish, which acts once: it stops the engine's step
 * and the web view, dismisses the screen and only then tells the delegate.
 */
#include "ZWTwitterPINViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/WebView.h"
#include "ZWTwitterOAuthEngine.h"

namespace {

// Heights in points; the web view gets whatever the bar, the PIN row and two margins leave.
constexpr double barHeight = 44;
constexpr double pinRowHeight = 44;
constexpr double margin = 8;
const platform::Color barColour { 0.25, 0.6, 0.85, 1 };

std::shared_ptr<platform::Button> barButton(const char* title, const platform::Rect& frame)
{
    auto button = platform::Button::create(platform::ButtonType::RoundedRect, frame);
    button->setTitle(platform::localizedString(title), platform::ControlState::Normal);
    return button;
}

}

std::shared_ptr<ZWTwitterPINViewController> ZWTwitterPINViewController::create(
    std::shared_ptr<ZWTwitterOAuthEngine> engine, std::weak_ptr<ZWTwitterPINViewControllerDelegate> delegate)
{
    auto controller = std::make_shared<ZWTwitterPINViewController>();
    controller->engine_ = std::move(engine);
    controller->delegate_ = std::move(delegate);
    return controller;
}

void ZWTwitterPINViewController::loadView()
{
    const platform::Rect screen = platform::Screen::mainScreen().applicationFrame();
    const double width = screen.width();
    auto root = platform::View::create({ 0, 0, width, screen.height() });
    root->setBackgroundColor(platform::Color { 0.94, 0.95, 0.96, 1 });

    auto bar = platform::View::create({ 0, 0, width, barHeight });
    bar->setBackgroundColor(barColour);
    root->addSubview(bar);
    // Inset 80 on each side so the title clears the Cancel button, which spans 8 to 78.
    titleLabel_ = platform::Label::create({ 80, 0, width - 160, barHeight });
    titleLabel_->setText(platform::localizedString("Twitter Sign In"));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setTextColor({ 1, 1, 1, 1 });
    titleLabel_->setFont(platform::Font::boldSystemFont(17));
    titleLabel_->setBackgroundColor(std::nullopt);
    bar->addSubview(titleLabel_);
    // A 30-high button at y 7 sits centred in the 44-high bar (7 + 30 + 7).
    auto cancelButton = barButton("Cancel", { margin, 7, 70, 30 });
    // shared_from_this needs the controller to be owned by a shared_ptr, as create makes it,
    // before the view is loaded.
    cancelButton->addAction(
        platform::weakCallback(std::static_pointer_cast<ZWTwitterPINViewController>(shared_from_this()),
            &ZWTwitterPINViewController::cancel),
        platform::ControlEvents::TouchUpInside);
    bar->addSubview(cancelButton);

    // For a 460-point frame: 460 − 44 − 44 − 16 = 356, so the PIN row starts at 44 + 356 + 8 =
    // 408.
    const double webHeight = screen.height() - barHeight - pinRowHeight - 2 * margin;
    webView_ = platform::WebView::create({ 0, barHeight, width, webHeight });
    webView_->setAccessibilityLabel("Twitter Sign In Page");
    root->addSubview(webView_);

    const double rowY = barHeight + webHeight + margin;
    // Leaves room for the 80-wide Done button and three margins; at width 320 the field is 216
    // wide and Done starts at 232.
    pinField_ = platform::TextField::create({ margin, rowY, width - 3 * margin - 80, pinRowHeight - 8 });
    pinField_->setPlaceholder(platform::localizedString("PIN"));
    pinField_->setAccessibilityLabel("PIN");
    pinField_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    root->addSubview(pinField_);
    auto doneButton = barButton("Done", { width - margin - 80, rowY, 80, pinRowHeight - 8 });
    doneButton->addAction(
        platform::weakCallback(std::static_pointer_cast<ZWTwitterPINViewController>(shared_from_this()),
            &ZWTwitterPINViewController::done),
        platform::ControlEvents::TouchUpInside);
    root->addSubview(doneButton);
    setView(root);
}

void ZWTwitterPINViewController::viewDidAppear(bool)
{
    // viewDidAppear can run again, but the request token is asked for only on the first
    // appearance.
    if (started_)
        return;
    started_ = true;
    std::weak_ptr<ViewController> weak = shared_from_this();
    engine_->requestRequestTokenAndAuthorizeURL(
        [weak](const std::optional<std::string>& page, const ZWTwitterError& error) {
            auto self = std::static_pointer_cast<ZWTwitterPINViewController>(weak.lock());
            // A reply that comes after the screen finished or was freed is dropped.
            if (!self || self->finished_)
                return;
            // No page address, or one that does not parse as a URL, ends the sign-in as failed
            // with the engine's error.
            auto url = page ? platform::URL::parse(*page) : std::nullopt;
            if (!url)
                return self->finish(Outcome::Failed, error);
            self->webView_->loadRequest(platform::URLRequest(*url));
        });
}

void ZWTwitterPINViewController::done()
{
    // exchangingPIN_ is only ever set, so taps after the first exchange starts are ignored; that
    // exchange always ends in finish.
    if (finished_ || exchangingPIN_ || pinField_->text().empty())
        return;
    exchangingPIN_ = true;
    std::weak_ptr<ViewController> weak = shared_from_this();
    engine_->requestAccessTokenWithPIN(pinField_->text(), [weak](bool authorized, const ZWTwitterError& error) {
        auto self = std::static_pointer_cast<ZWTwitterPINViewController>(weak.lock());
        // There is no finished_ check here because finish ignores a repeat itself.
        if (!self)
            return;
        if (authorized)
            self->finish(Outcome::Authenticated);
        else
            self->finish(Outcome::Failed, error);
    });
}

void ZWTwitterPINViewController::cancel()
{
    finish(Outcome::Cancelled);
}

void ZWTwitterPINViewController::finish(Outcome outcome, const std::optional<ZWTwitterError>& error)
{
    if (finished_)
        return;
    finished_ = true;
    // Holds the controller alive through the dismissal and the delegate call, in case dismissing
    // drops its last other owner.
    auto keep = shared_from_this();
    // The engine then skips the handler of the step under way, so no second outcome arrives.
    engine_->cancelTokenStep();
    webView_->stopLoading();
    dismissModalViewController(true);
    // The delegate hears only after the dismissal; Cancel carries no error, and a failure carries
    // the engine's error when there is one.
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    switch (outcome) {
    case Outcome::Authenticated:
        delegate->twitterPINScreenDidAuthenticate();
        break;
    case Outcome::Failed:
        delegate->twitterPINScreenDidFail(error);
        break;
    case Outcome::Cancelled:
        delegate->twitterPINScreenDidCancel();
        break;
    }
}
