#pragma once

#include "Platform/Graphics/Font.h"
#include "Platform/UI/Control.h"

#include <memory>
#include <string>

namespace platform {

class TextField;

// What a text field asks and tells while it is edited, on the main thread. Every question is
// answered yes unless the delegate says otherwise.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
    virtual void textFieldDidBeginEditing(TextField& /*field*/) { }
    virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
    virtual void textFieldDidEndEditing(TextField& /*field*/) { }
    // `replacement` is about to replace `length` bytes at `location` (byte offsets into the text).
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(
        TextField& /*field*/, std::size_t /*location*/, std::size_t /*length*/, const std::string& /*replacement*/)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

// One line of editable text. A tap begins editing; the keyboard is whoever types: insertText,
// deleteBackward and pressReturn are its keys. One field of the application edits at a time.
class TextField : public Control {
public:
    // What the field keeps between each side edge and its text.
    static constexpr double textInset = 4.0;

    static std::shared_ptr<TextField> create(const Rect& frame = {});
    explicit TextField(const Rect& frame = {});

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const Font& font() const { return font_; }
    void setFont(Font font);
    void setTextColor(Color color);
    void setTextAlignment(TextAlignment alignment);
    void setBorderStyle(TextBorderStyle style);
    // Shows a bullet for each character (passwords).
    bool isSecureTextEntry() const { return secureTextEntry_; }
    void setSecureTextEntry(bool secure);
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isEditing() const { return editing_; }
    // Answers whether the field is editing afterwards.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    // The field being edited, if any.
    static std::shared_ptr<TextField> editingField();

    // Keys: each character of `text` as its own key press, when the delegate agrees to each.
    void insertText(const std::string& text);
    void deleteBackward();
    virtual void pressReturn();

    bool canBecomeFirstResponder() const override { return true; }
    void touchesEnded(const Touches& touches, const Event& event) override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    bool replaceCharacters(std::size_t location, std::size_t length, const std::string& replacement);
    std::string displayedText() const;

    std::string text_;
    std::string placeholder_;
    Font font_ = Font::systemFont(17.0);
    Color textColor_ { 0, 0, 0, 1 };
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    bool secureTextEntry_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
};

}
