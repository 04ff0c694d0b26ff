/*
 * Shows a small panel of WiFi and FTP buttons above a toggle button and starts the matching
 * sharing server. The result is reported through alerts whose tags tell the delegate which case
 * occurred. The toggle button's tag records the panel state: 1 while the panel is open, 0 once
 * closePanel has restored its normal image. Both actions close the panel first, then check
 * reachability, the sharing address and the server start in that order, stopping at the first
 * failure with that failure's own alert tag. The FTP port is one process-wide atomic, initialised
 * from VKSharingServers::ftpPort.
 */
#include "Classes/QuickRoll/WiFiFTPSharing.h"

#include "Classes/Share/VKSharingServers.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/LocalizedFormat.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr platform::Size panelSize { 140, 60 };
// Shared by every instance, so setFtpPort on any of them changes the port that the next FTP start
// uses.
std::atomic<std::uint16_t> configuredFtpPort = VKSharingServers::ftpPort;

bool hasNetwork()
{
    // Any status other than NotReachable counts as a network.
    return platform::Reachability::shared().internetConnectionStatus() != platform::NetworkStatus::NotReachable;
}

std::shared_ptr<platform::Button> panelButton(
    const platform::Rect& frame, const char* label, const char* normal, const char* glow)
{
    auto button = platform::Button::create(platform::ButtonType::Custom, frame);
    button->setImage(platform::BundleImages::named(normal), platform::ControlState::Normal);
    button->setImage(platform::BundleImages::named(glow), platform::ControlState::Highlighted);
    // The label is a key passed through localizedString, like the alert titles below.
    button->setAccessibilityLabel(platform::localizedString(label));
    return button;
}

}

WiFiFTPSharing::WiFiFTPSharing(std::weak_ptr<platform::AlertViewDelegate> alertDelegate)
    : alertDelegate_(std::move(alertDelegate))
{
}

WiFiFTPSharing::~WiFiFTPSharing()
{
    closePanel();
}

std::uint16_t WiFiFTPSharing::ftpPort()
{
    return configuredFtpPort;
}

void WiFiFTPSharing::setFtpPort(std::uint16_t port)
{
    configuredFtpPort = port;
}

void WiFiFTPSharing::enableDisableWifiFTP(
    platform::Button& button, const std::shared_ptr<platform::View>& view, double panelBottom)
{
    // Tag 1 marks an open panel, so a second press closes it instead of building another.
    if (button.tag() == 1) {
        closePanel();
        return;
    }
    // Only a raw pointer is kept; closePanel, including the call from the destructor, resets this
    // button's tag and image through it.
    mWifiFTPShareButton_ = &button;
    button.setTag(1);
    button.setImage(platform::BundleImages::named("QuickrollShareGlow.png"), platform::ControlState::Normal);
    // Centres the 140-wide panel on the button: a button at x 200 and width 40 gives 200 + 20 − 70
    // = 150. The max keeps the panel from starting left of x 0, and its bottom edge sits at
    // panelBottom.
    const double x = button.frame().origin.x + button.frame().size.width / 2 - panelSize.width / 2;
    mWifiFTPContainerView_ = platform::ImageView::create(
        { { std::max(0.0, x), panelBottom - panelSize.height }, panelSize });
    // The member is typed as a view, but it was just created as an image view, so the cast gives
    // access to setImage.
    auto& panel = static_cast<platform::ImageView&>(*mWifiFTPContainerView_);
    panel.setImage(platform::BundleImages::named("QuickRollShareTextBox.png"));
    // Enabled so that the two buttons inside the panel receive touches.
    panel.setUserInteractionEnabled(true);
    auto wifi = panelButton({ 10, 6, 56, 44 }, "WiFi", "WiFiShare.png", "WiFiShareGlow.png");
    wifi->addAction([this](platform::Control&) { performWiFiSharing(); }, platform::ControlEvents::TouchUpInside);
    auto ftp = panelButton({ 74, 6, 56, 44 }, "FTP", "FTPShare.png", "FTPShareGlow.png");
    ftp->addAction([this](platform::Control&) { performFTPTransfer(); }, platform::ControlEvents::TouchUpInside);
    panel.addSubview(wifi);
    panel.addSubview(ftp);
    view->addSubview(mWifiFTPContainerView_);
}

void WiFiFTPSharing::closePanel()
{
    // Returns early when no panel is open, so the destructor and repeated calls do nothing.
    if (!mWifiFTPContainerView_)
        return;
    mWifiFTPContainerView_->removeFromSuperview();
    mWifiFTPContainerView_.reset();
    if (mWifiFTPShareButton_) {
        mWifiFTPShareButton_->setTag(0);
        mWifiFTPShareButton_->setImage(
            platform::BundleImages::named("QuickrollShare.png"), platform::ControlState::Normal);
    }
}

void WiFiFTPSharing::showAlert(const char* title, const std::string& message, const char* button, int tag) const
{
    auto alert = platform::AlertView::create(
        platform::localizedString(title), message, alertDelegate_, platform::localizedString(button));
    alert->setTag(tag);
    alert->show();
}

void WiFiFTPSharing::performWiFiSharing()
{
    closePanel();
    // All three WiFi failures share this one message and differ only by tag.
    const std::string errorMessage = platform::localizedString("WIFI_ERROR_MSG");
    if (!hasNetwork()) {
        showAlert("WIFI_ERROR_TITLE", errorMessage, "OK", noNetworkAlertTag);
        return;
    }
    const auto address = VKSharingServers::sharingAddress();
    if (!address) {
        showAlert("WIFI_ERROR_TITLE", errorMessage, "OK", noAddressAlertTag);
        return;
    }
    const auto port = VKSharingServers::shared()->startWebServer();
    // An empty port means the start failed; stopWebServer is still called before the alert.
    if (!port) {
        VKSharingServers::shared()->stopWebServer();
        showAlert("WIFI_ERROR_TITLE", errorMessage, "OK", wifiStartFailedAlertTag);
        return;
    }
    // The address and port fill the success format, with the port widened to a 64-bit integer for
    // the formatter.
    showAlert("WIFI_SUCCESS_TITLE", localizedFormat("WIFI_SUCCESS_MSG", { *address, std::int64_t { *port } }),
        "WIFI_SUCCESS_BUTTON_TITLE", wifiAddressAlertTag);
}

void WiFiFTPSharing::performFTPTransfer()
{
    closePanel();
    const std::string networkMessage = platform::localizedString("NETWORK_ALERT_BODY");
    if (!hasNetwork()) {
        showAlert("FTP_ERROR_TITLE", networkMessage, "OK", noNetworkAlertTag);
        return;
    }
    const auto address = VKSharingServers::sharingAddress();
    if (!address) {
        showAlert("FTP_ERROR_TITLE", networkMessage, "OK", ftpFailureAlertTag);
        return;
    }
    // The address alert only once the server listens: a port taken by another program would
    // otherwise send the user to an address where nothing answers.
    if (!VKSharingServers::shared()->startFtpServer(ftpPort())) {
        showAlert(
            "FTP_ERROR_TITLE", platform::localizedString("The FTP server could not start."), "OK", ftpFailureAlertTag);
        return;
    }
    // Unlike the WiFi alert, the address goes into both the title and the message, and the port is
    // not shown.
    auto alert = platform::AlertView::create(localizedFormat("FTP_SUCCESS_TITLE", { *address }),
        localizedFormat("FTP_SUCCESS_MSG", { *address }), alertDelegate_,
        platform::localizedString("FTP_SUCCESS_BUTTON_TITLE"));
    alert->setTag(ftpAddressAlertTag);
    alert->show();
}

void WiFiFTPSharing::stopWiFiSharing()
{
    // Stops the server without touching the panel or the button's tag.
    VKSharingServers::shared()->stopWebServer();
}

void WiFiFTPSharing::stopFTPSharing()
{
    VKSharingServers::shared()->stopFtpServer();
}
