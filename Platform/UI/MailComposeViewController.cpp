/*
 * Builds the mail composer's screen, keeps the message the opener fills in, and on Send writes it
 * as a file into the outbox folder under the library directory. Setters update the stored message
 * and, once loadView has made the fields, the fields as well; message() reads the fields back over
 * the stored values. Send and Cancel both end in finish, which passes the result to the delegate
 * while keeping the composer alive. create makes the navigation bar, so loadView and
 * viewWillAppear need a composer made through create.
 */
#include "Platform/UI/MailComposeViewController.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/TextField.h"

#include <chrono>
#include <cstdio>

namespace platform {

namespace {

// The outbox has no account to send from; the messages say who they come from all the same.
constexpr std::string_view senderAddress = "Pelmo <pelmo@localhost>";
constexpr double margin = 8.0;
constexpr double rowHeight = 40.0;
constexpr double captionWidth = 64.0;

// Grey 15-point captions label each row and list the attachments.
std::shared_ptr<Label> caption(const std::string& text, const Rect& frame)
{
    auto label = Label::create(frame);
    label->setText(text);
    label->setFont(Font::systemFont(15));
    label->setTextColor(Color { 0.45, 0.45, 0.5, 1 });
    return label;
}

std::shared_ptr<View> separator(double y, double width)
{
    auto line = View::create({ 0, y, width, 1 });
    line->setBackgroundColor(Color { 0.8, 0.8, 0.82, 1 });
    return line;
}

// Joins with ", ", so {"a", "b"} gives "a, b"; addresses() reads that form back.
std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Splits at commas and trims spaces and tabs. Empty pieces are dropped, so "a, ,b," gives a and b,
// and an empty text gives none.
std::vector<std::string> addresses(const std::string& text)
{
    std::vector<std::string> list;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string address = text.substr(start, end - start);
        const auto first = address.find_first_not_of(" \t");
        const auto last = address.find_last_not_of(" \t");
        if (first != std::string::npos)
            list.push_back(address.substr(first, last - first + 1));
        start = end + 1;
    }
    return list;
}

// From 1 MiB up, sizes show one decimal in MB (1572864 bytes gives 1.5 MB); smaller sizes show
// whole KB (2048 gives 2 KB).
std::string sizeText(std::size_t bytes)
{
    char text[32];
    if (bytes >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1024.0);
    return text;
}

}

bool MailComposeViewController::canSendMail()
{
    const auto& defaults = UserDefaults::standard();
    // An absent setting counts as on; only a stored false turns sending off.
    return defaults.objectForKey(OutboxEnabledKey).isNull() || defaults.boolForKey(OutboxEnabledKey);
}

std::filesystem::path MailComposeViewController::outboxDirectory()
{
    return Paths::libraryDirectory() / "Outbox";
}

std::shared_ptr<MailComposeViewController> MailComposeViewController::create()
{
    auto composer = std::make_shared<MailComposeViewController>();
    // The composer must come from create, which sets the sender and makes the navigation bar that
    // navigationBar() and loadView dereference.
    composer->message_.from = std::string(senderAddress);
    composer->navigationBar_ = NavigationBar::create();
    return composer;
}

void MailComposeViewController::setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void MailComposeViewController::setSubject(std::string subject)
{
    message_.subject = std::move(subject);
    // Before loadView there is no field yet; the stored message seeds it later.
    if (subjectField_)
        subjectField_->setText(message_.subject);
}

void MailComposeViewController::setToRecipients(std::vector<std::string> recipients)
{
    message_.toRecipients = std::move(recipients);
    if (toField_)
        toField_->setText(joined(message_.toRecipients));
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    message_.body = std::move(body);
    message_.bodyIsHTML = isHTML;
    if (bodyField_)
        bodyField_->setText(message_.body);
}

void MailComposeViewController::addAttachmentData(Data bytes, std::string mimeType, std::string fileName)
{
    // Attachments are listed on screen only when the view loads, so ones added afterwards go out
    // with the message but are not shown.
    message_.attachments.push_back({ std::move(bytes), std::move(mimeType), std::move(fileName) });
}

NavigationBar& MailComposeViewController::navigationBar()
{
    return *navigationBar_;
}

MailMessage MailComposeViewController::message() const
{
    // Field text wins over what the setters stored; the attachments, the sender and the HTML flag
    // come from the stored message.
    MailMessage mail = message_;
    if (toField_)
        mail.toRecipients = addresses(toField_->text());
    if (subjectField_)
        mail.subject = subjectField_->text();
    if (bodyField_)
        mail.body = bodyField_->text();
    return mail;
}

void MailComposeViewController::send()
{
    // The delegate hears the result either way; a failed write reports OutboxWriteErrorCode.
    if (!writeToOutbox(message())) {
        finish(MailComposeResult::Failed,
            MailComposeError { OutboxWriteErrorCode, "The message could not be put in the outbox." });
        return;
    }
    finish(MailComposeResult::Sent, std::nullopt);
}

void MailComposeViewController::cancel()
{
    finish(MailComposeResult::Cancelled, std::nullopt);
}

bool MailComposeViewController::writeToOutbox(const MailMessage& mail)
{
    const auto folder = outboxDirectory();
    if (!FileManager::createDirectory(folder))
        return false;
    // Each message gets a fresh random name. If a file with that name already exists, the send
    // fails rather than replacing it. The same name also becomes the Message-ID and the boundary.
    const std::string name = SecureRandom::uuidString();
    const auto file = folder / (name + ".eml");
    if (FileManager::fileExists(file))
        return false;
    const std::string text = mail.rfc5322Text(std::chrono::system_clock::now(), name + "@localhost", "=_" + name);
    // The file is written with owner-only permissions, and sentFile_ changes only after the write
    // succeeds.
    if (!FileManager::writeAtomically(file, std::string_view(text), 0600))
        return false;
    log("Mail saved to the outbox: %s", file.c_str());
    sentFile_ = file;
    return true;
}

void MailComposeViewController::finish(MailComposeResult result, const std::optional<MailComposeError>& error)
{
    // The delegate usually dismisses the composer, which may release it.
    auto self = shared_from_this();
    // With no live delegate, nothing is reported and the composer stays up.
    if (auto delegate = delegate_.lock())
        delegate->mailComposeControllerDidFinishWithResultError(*this, result, error);
}

void MailComposeViewController::loadView()
{
    const Size screen = Device::current().screenSize();
    auto root = View::create({ { 0, 0 }, screen });
    root->setBackgroundColor(Color { 1, 1, 1, 1 });
    navigationBar_->setFrame({ 0, 0, screen.width, NavigationBar::height });
    root->addSubview(navigationBar_);

    // Each row is a caption, a text field to its right and a one-point separator under it; rows
    // are rowHeight + 1 apart.
    auto field = [&](const std::string& title, double top, const std::string& text) {
        root->addSubview(caption(title + ":", { margin, top, captionWidth, rowHeight }));
        auto textField = TextField::create(
            { margin + captionWidth, top + 4, screen.width - 2 * margin - captionWidth, 32 });
        textField->setAccessibilityLabel(title);
        textField->setText(text);
        root->addSubview(textField);
        root->addSubview(separator(top + rowHeight, screen.width));
        return textField;
    };
    double top = NavigationBar::height;
    toField_ = field("To", top, joined(message_.toRecipients));
    // The To row sits at the bar's height and Subject one row lower. The body field is one row
    // further down, and the attachments start 8 points past the body's row.
    subjectField_ = field("Subject", top += rowHeight + 1, message_.subject);
    top += rowHeight + 1;
    bodyField_ = TextField::create({ margin, top + 4, screen.width - 2 * margin, 32 });
    bodyField_->setAccessibilityLabel("Message");
    bodyField_->setPlaceholder("Message");
    bodyField_->setText(message_.body);
    root->addSubview(bodyField_);
    showAttachments(*root, top + rowHeight + 8);
    setView(root);

    setTitle("New Message");
    // The buttons hold the composer weakly, so the navigation item's closures form no cycle
    // through it, and a tap after the composer is gone does nothing.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto action = [weak](void (MailComposeViewController::*method)()) {
        return [weak, method](BarButtonItem&) {
            if (auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock()))
                (self.get()->*method)();
        };
    };
    navigationItem().leftBarButtonItem = BarButtonItem::withTitle(
        "Cancel", BarButtonItemStyle::Bordered, action(&MailComposeViewController::cancel));
    navigationItem().rightBarButtonItem = BarButtonItem::withTitle(
        "Send", BarButtonItemStyle::Done, action(&MailComposeViewController::send));
}

void MailComposeViewController::viewWillAppear(bool)
{
    navigationBar_->showItems({ shared_from_this() });
}

void MailComposeViewController::showAttachments(View& root, double top)
{
    for (const auto& attachment : message_.attachments) {
        auto label = caption(attachment.fileName + "  (" + sizeText(attachment.bytes.size()) + ")",
            { margin, top, root.bounds().size.width - 2 * margin, 24 });
        label->setAccessibilityLabel("Attachment " + attachment.fileName);
        root.addSubview(label);
        // Labels are 24 tall and stepped 26 apart.
        top += 26;
    }
}

}
