/*
 * Tests a mail composer that writes each sent message as an .eml file into an outbox folder and
 * reports the result to its delegate. The folder is found through
 * MailComposeViewController::outboxDirectory. RecordingDelegate records each result and the last
 * error. One test reads the file back with Python's email package under its strict policy. Another
 * shows that edits typed into the form's text fields are what gets sent. A third shows that an
 * outbox that cannot be written reports Failed with a reason.
 */
#include "UIFixture.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/TextField.h"
#include "Support/ConsoleCapture.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <optional>

namespace {

using platform::MailComposeResult;
using platform::MailComposeViewController;

// Appends one result per finish callback and keeps only the most recent error, so a test can also
// check that exactly one callback came.
class RecordingDelegate : public platform::MailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResultError(MailComposeViewController&, MailComposeResult result,
        const std::optional<platform::MailComposeError>& error) override
    {
        results.push_back(result);
        lastError = error;
    }
    std::vector<MailComposeResult> results;
    std::optional<platform::MailComposeError> lastError;
};

class MailComposerTest : public UIFixture {
protected:
    std::shared_ptr<MailComposeViewController> composer()
    {
        auto mail = MailComposeViewController::create();
        // The delegate is the fixture's shared RecordingDelegate, so results from every composer
        // in a test end up in one list.
        mail->setMailComposeDelegate(delegate);
        // Asking for the view here makes it exist before any test reads or edits its fields.
        mail->view();
        return mail;
    }

    static std::vector<std::string> outbox()
    {
        // A folder that cannot be listed counts as empty.
        return platform::FileManager::contentsOfDirectory(MailComposeViewController::outboxDirectory())
            .value_or(std::vector<std::string>());
    }

    TestHome home;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MailComposerTest, CanSendUnlessTheOutboxSettingIsOff)
{
    EXPECT_TRUE(MailComposeViewController::canSendMail());
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBoolForKey(false, MailComposeViewController::OutboxEnabledKey);
    EXPECT_FALSE(MailComposeViewController::canSendMail());
    defaults.setBoolForKey(true, MailComposeViewController::OutboxEnabledKey);
    EXPECT_TRUE(MailComposeViewController::canSendMail());
}

// What a mail reader makes of the message: Python's email package, with its strict policy.
TEST_F(MailComposerTest, SendPutsAMessageEveryReaderTakesIntoTheOutbox)
{
    platform::Data bytes;
    // 300 rounds of every byte value 0 to 255 give 76,800 bytes. This exercises encoding of every
    // byte and the limits on line length.
    for (int round = 0; round < 300; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<std::uint8_t>(value));
    auto mail = composer();
    // The CR LF and "Bcc:" in the subject must not start a header of their own. The reader below
    // sees them as two spaces inside the subject and finds no Bcc header.
    mail->setSubject("Ferien in Zürich, ein recht langer Betreff mit Umlauten: äöü ÄÖÜ ß ✓\r\nBcc: x@example.org");
    mail->setToRecipients({ "first.person@example.org", "second.person@example.org", "third.person@example.org" });
    mail->setMessageBody("Grüße\nfrom the holiday", false);
    mail->addAttachmentData(bytes, "video/quicktime", "Strand \"Süd\".mov");
    // "mov" is not a valid content type, and the reader reports the part as
    // application/octet-stream.
    mail->addAttachmentData(platform::dataFromString("plain"), "mov", "notes.txt");
    pelmo::test::ConsoleCapture console;
    mail->send();
    ASSERT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResult::Sent });
    EXPECT_FALSE(delegate->lastError);

    const auto files = outbox();
    // Exactly one file must be present, so no temporary file written during saving may remain.
    ASSERT_EQ(files.size(), 1u) << "one file, no temporary left behind";
    EXPECT_EQ(MailComposeViewController::outboxDirectory() / files[0], mail->sentFile());
    EXPECT_EQ(mail->sentFile().extension(), ".eml");
    const auto file = mail->sentFile().string();
    // Nothing else tells a person at the simulator where the mail went.
    EXPECT_EQ(console.error(), "Mail saved to the outbox: " + file + "\n");
    pelmo::test::ScratchFolder scratch;
    pelmo::test::writeFileBytes(scratch / "expected", bytes);
    const auto answer = pelmo::test::runPython(R"(
import email, sys
from email import policy
raw = open(sys.argv[1], 'rb').read()
message = email.message_from_bytes(raw, policy=policy.strict)
body = message.get_body(preferencelist=('plain',))
parts = list(message.iter_attachments())
print(message['Subject'])
print(message['To'])
print(message['Bcc'], message['From'], message['Date'].datetime.tzinfo is not None, message['Message-ID'] is not None)
print(repr(body.get_content()))
print(parts[0].get_filename(), parts[0].get_content_type(), parts[0].get_payload(decode=True) == open(sys.argv[2], 'rb').read())
print(parts[1].get_filename(), parts[1].get_content_type(), parts[1].get_payload(decode=True))
print(max(len(line) for line in raw.split(b'\r\n')) <= 998, b'\n' not in raw.replace(b'\r\n', b''))
)",
        { file, (scratch / "expected").string() });
    ASSERT_TRUE(answer);
    // The last line confirms that no line is longer than 998 bytes and that no bare LF appears
    // outside a CR LF pair.
    EXPECT_EQ(*answer,
        "Ferien in Zürich, ein recht langer Betreff mit Umlauten: äöü ÄÖÜ ß ✓  Bcc: x@example.org\n"
        "first.person@example.org, second.person@example.org, third.person@example.org\n"
        "None Pelmo <pelmo@localhost> True True\n"
        "'Grüße\\nfrom the holiday'\n"
        "Strand \"Süd\".mov video/quicktime True\n"
        "notes.txt application/octet-stream b'plain'\n"
        "True True\n");
}

TEST_F(MailComposerTest, TheFieldsAsEditedAreWhatIsSentAndCancelWritesNothing)
{
    auto mail = composer();
    mail->setToRecipients({ "old@example.org" });
    auto field = [&](const char* label) {
        for (const auto& view : mail->view()->subviews())
            if (view->accessibilityLabel() == label)
                return std::dynamic_pointer_cast<platform::TextField>(view);
        return std::shared_ptr<platform::TextField>();
    };
    ASSERT_TRUE(field("To") && field("Subject") && field("Message"));
    EXPECT_EQ(field("To")->text(), "old@example.org");
    // The typed list has extra spaces and an empty entry. The message keeps only the two trimmed
    // addresses.
    field("To")->setText(" a@example.org ,, b@example.org ");
    field("Subject")->setText("Typed");
    field("Message")->setText("Body");
    const auto message = mail->message();
    EXPECT_EQ(message.toRecipients, (std::vector<std::string> { "a@example.org", "b@example.org" }));
    EXPECT_EQ(message.subject, "Typed");
    EXPECT_EQ(message.body, "Body");

    // Cancel reports Cancelled and writes nothing to the outbox.
    mail->cancel();
    EXPECT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResult::Cancelled });
    EXPECT_TRUE(outbox().empty());
}

TEST_F(MailComposerTest, AnOutboxThatCannotBeWrittenReportsFailedWithAReason)
{
    // A plain file sits where the outbox folder should be, so saving cannot succeed.
    ASSERT_TRUE(platform::FileManager::writeAtomically(
        MailComposeViewController::outboxDirectory(), std::string_view("a file in the folder's place")));
    auto mail = composer();
    mail->send();
    ASSERT_EQ(delegate->results, std::vector<MailComposeResult> { MailComposeResult::Failed });
    ASSERT_TRUE(delegate->lastError);
    EXPECT_EQ(delegate->lastError->localizedDescription, "The message could not be put in the outbox.");
    // After a failed save the sent file path stays empty.
    EXPECT_TRUE(mail->sentFile().empty());
}

}
