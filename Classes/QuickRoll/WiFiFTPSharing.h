#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class AlertViewDelegate;
class Button;
class View;
}

// The browser's WiFi/FTP switches: the small panel above the toolbar with its WiFi and FTP
// buttons, and the two ways of sharing the library they start through VKSharingServers. A server
// runs while its address alert is on screen; the screen's alert handler stops it when that alert's
// button is pressed (alert tag 3 for WiFi, 1 for FTP). Failures show the sharing error alerts
// (tags 2, 4 and 5, with no action). Main thread.
class WiFiFTPSharing {
public:
    static constexpr int ftpAddressAlertTag = 1;
    static constexpr int ftpFailureAlertTag = 2;
    static constexpr int wifiAddressAlertTag = 3;
    static constexpr int noAddressAlertTag = 4;
    static constexpr int noNetworkAlertTag = 5;
    static constexpr int wifiStartFailedAlertTag = 0;

    // The alerts report to `alertDelegate`.
    explicit WiFiFTPSharing(std::weak_ptr<platform::AlertViewDelegate> alertDelegate);
    ~WiFiFTPSharing();
    WiFiFTPSharing(const WiFiFTPSharing&) = delete;
    WiFiFTPSharing& operator=(const WiFiFTPSharing&) = delete;

    // The switch button's tag says whether the panel is open; opening puts the panel in `view`
    // with its bottom at `panelBottom`.
    void enableDisableWifiFTP(
        platform::Button& button, const std::shared_ptr<platform::View>& view, double panelBottom);
    // Closes an open panel (every other action of the screen does that first).
    void closePanel();
    bool isPanelOpen() const { return static_cast<bool>(mWifiFTPContainerView_); }

    void performWiFiSharing();
    void performFTPTransfer();
    void stopWiFiSharing();
    void stopFTPSharing();

    // The FTP server's control port, 20000 unless a test says otherwise.
    static std::uint16_t ftpPort();
    static void setFtpPort(std::uint16_t port);

private:
    void showAlert(const char* title, const std::string& message, const char* button, int tag) const;

    std::weak_ptr<platform::AlertViewDelegate> alertDelegate_;
    platform::Button* mWifiFTPShareButton_ = nullptr;
    std::shared_ptr<platform::View> mWifiFTPContainerView_;
};
