/*
 * Drives text fields, and one text view, through a delegate that records each callback. For every
 * proposed change, the delegate records the byte location, the length and the replacement. It
 * refuses a change only when the replacement is "!". It allows editing to begin only while
 * allowEditing is set, and it ends editing when Return is pressed. The tests check how taps,
 * typing and Return reach the delegate, and that only one field edits at a time. They also check
 * that a secure field draws exactly what a field of bullets draws.
 */
#include "Platform/UI/TextField.h"
#include "Platform/UI/TextView.h"

#include "UIFixture.h"

using namespace platform;

namespace {

class RecordingDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(TextField&) override { return allowEditing; }
    void textFieldDidBeginEditing(TextField&) override { events.push_back("began"); }
    void textFieldDidEndEditing(TextField&) override { events.push_back("ended"); }
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        TextField&, std::size_t location, std::size_t length, const std::string& replacement) override
    {
        events.push_back(std::to_string(location) + "+" + std::to_string(length) + ":" + replacement);
        // A refused replacement is still recorded first, so the events list shows every attempt.
        return replacement != "!";
    }
    bool textFieldShouldReturn(TextField& field) override
    {
        events.push_back("return");
        // Returning the result of resigning lets Return end the editing through the delegate.
        return field.resignFirstResponder();
    }

    bool allowEditing = true;
    std::vector<std::string> events;
};

class TextFieldTest : public UIFixture {
protected:
    TextFieldTest()
    {
        field->setDelegate(delegate);
        window->addSubview(field);
    }

    std::shared_ptr<TextField> field = TextField::create({ 10, 10, 200, 31 });
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(TextFieldTest, ATapBeginsEditingAndEachKeyAsksTheDelegate)
{
    // A field that is not editing takes no text.
    field->insertText("no");
    EXPECT_EQ(field->text(), "");

    window->tap({ 50, 20 });
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(TextField::editingField(), field);
    // Locations count bytes: after the two escaped bytes, the next insert is at 3, not 2. The
    // refused "!" is left out, so "y" also goes in at 3 and deleteBackward asks for 3+1.
    field->insertText("h\xC3\xA9!y");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "h\xC3\xA9");
    field->pressReturn();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(TextField::editingField(), nullptr);
    EXPECT_EQ(delegate->events,
        (std::vector<std::string> { "began", "0+0:h", "1+0:\xC3\xA9", "3+0:!", "3+0:y", "3+1:", "return", "ended" }));
}

// In a text view Return is a key like any other: a new line, which the delegate may refuse, and
// the editing goes on.
TEST_F(TextFieldTest, ReturnInATextViewStartsANewLine)
{
    auto lines = TextView::create({ 10, 60, 200, 100 });
    lines->setDelegate(delegate);
    window->addSubview(lines);
    ASSERT_TRUE(lines->becomeFirstResponder());
    lines->insertText("a");
    // In the text view, Return goes to the same delegate check as a one-byte newline at location
    // 1.
    lines->pressReturn();
    lines->insertText("b");
    EXPECT_EQ(lines->text(), "a\nb");
    EXPECT_TRUE(lines->isEditing());
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "began", "0+0:a", "1+0:\n", "2+0:b" }));
}

TEST_F(TextFieldTest, OneFieldEditsAtATimeAndTheDelegateMayRefuse)
{
    auto other = TextField::create({ 10, 60, 200, 31 });
    window->addSubview(other);
    ASSERT_TRUE(field->becomeFirstResponder());
    // A second field becoming first responder ends the first one's editing, so only one field is
    // ever the editing field.
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(TextField::editingField(), other);

    delegate->allowEditing = false;
    // When the delegate refuses, the call returns false and the other field keeps editing.
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_TRUE(other->isEditing());
}

TEST_F(TextFieldTest, ASecureFieldShowsBullets)
{
    field->setSecureTextEntry(true);
    field->setText("p\xC3\xA4ss");
    field->setBackgroundColor(Color { 1, 1, 1, 1 });
    // The drawn text is not the secret: it is what a field showing four bullets draws.
    auto plain = TextField::create({ 10, 60, 200, 31 });
    plain->setText("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    plain->setBackgroundColor(Color { 1, 1, 1, 1 });
    window->addSubview(plain);
    field->displayIfNeeded();
    plain->displayIfNeeded();
    ASSERT_TRUE(field->layer().contents() && plain->layer().contents());
    const auto& a = field->layer().contents()->pixels();
    const auto& b = plain->layer().contents()->pixels();
    // Both fields have 200 × 31 frames, so their buffers are the same size and can be compared
    // byte for byte over every row.
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.bytesPerRow() * a.height(), b.data()));
}

}
