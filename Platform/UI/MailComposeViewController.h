#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/UI/MailMessage.h"
#include "Platform/UI/ViewController.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MailComposeViewController;
class NavigationBar;
class TextField;

// How the composer closed, in the handset's numbering.
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

struct MailComposeError {
    int code = 0;
    std::string localizedDescription;
};

// Told on the main thread when the person sends or cancels; the opener dismisses the composer.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResultError(
        MailComposeViewController& controller, MailComposeResult result, const std::optional<MailComposeError>& error)
        = 0;
};

// The handset's mail composer: a screen with To, Subject and message fields under a bar with
// "Cancel" and "Send", which the opener fills in and presents modally. This stand-in has no mail
// account: Send puts the message, as an RFC 5322 file with its attachments, into the home's
// Library/Outbox/ folder under a name of its own, written whole or not at all. Main thread only.
class MailComposeViewController : public ViewController {
public:
    // The setting that stands for a configured mail account (on unless set off).
    static constexpr std::string_view OutboxEnabledKey = "MailOutboxEnabled";
    static constexpr int OutboxWriteErrorCode = 1;

    static bool canSendMail();
    static std::filesystem::path outboxDirectory();
    static std::shared_ptr<MailComposeViewController> create();

    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate);
    void setSubject(std::string subject);
    void setToRecipients(std::vector<std::string> recipients);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(Data bytes, std::string mimeType, std::string fileName);
    NavigationBar& navigationBar();

    // The message as the fields stand.
    MailMessage message() const;
    // What the bar's buttons do.
    void send();
    void cancel();
    // Where the last message sent went.
    const std::filesystem::path& sentFile() const { return sentFile_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    [[nodiscard]] bool writeToOutbox(const MailMessage& mail);
    void finish(MailComposeResult result, const std::optional<MailComposeError>& error);
    void showAttachments(View& root, double top);

    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    MailMessage message_;
    std::shared_ptr<NavigationBar> navigationBar_;
    std::shared_ptr<TextField> toField_;
    std::shared_ptr<TextField> subjectField_;
    std::shared_ptr<TextField> bodyField_;
    std::filesystem::path sentFile_;
};

}
