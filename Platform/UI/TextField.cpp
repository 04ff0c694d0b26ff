/*
 * A single-line editable text control that keeps its text as UTF-8 bytes and draws it, or the
 * placeholder when empty, in one vertically centred line. A tap inside calls becomeFirstResponder,
 * which asks the delegate and first makes any other editing field resign, so a shared weak pointer
 * names the one field editing. Keys reach replaceCharacters, which needs editing on, lets the
 * delegate veto each change, then redraws and sends EditingChanged.
 */
#include "Platform/UI/TextField.h"

#include "Platform/Foundation/StringEncoding.h"
#include "Platform/Graphics/BitmapContext.h"

namespace platform {

namespace {

constexpr Color placeholderColor { 0.7, 0.7, 0.7, 1.0 };
constexpr Color borderColor { 0.5, 0.5, 0.5, 1.0 };
constexpr const char* bullet = "\xE2\x80\xA2";

// Shared by every text field; weak, so it keeps no field alive and lock gives null once the field
// is gone.
std::weak_ptr<TextField>& currentEditor()
{
    static std::weak_ptr<TextField> editor;
    return editor;
}

// Counts bytes that are not UTF-8 continuation bytes (top two bits 10), so a two-byte character
// counts once.
std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

}

std::shared_ptr<TextField> TextField::create(const Rect& frame)
{
    return std::make_shared<TextField>(frame);
}

TextField::TextField(const Rect& frame)
    : Control(frame)
{
    setBackgroundColor(std::nullopt);
}

void TextField::setText(std::string text)
{
    text_ = std::move(text);
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder)
{
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setFont(Font font)
{
    font_ = std::move(font);
    setNeedsDisplay();
}

void TextField::setTextColor(Color color)
{
    textColor_ = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    borderStyle_ = style;
    // Only RoundedRect sets a fill and a corner radius; the other styles leave both as they were.
    if (style == TextBorderStyle::RoundedRect) {
        setBackgroundColor(Color { 1, 1, 1, 1 });
        layer().setCornerRadius(6.0);
    }
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure)
{
    secureTextEntry_ = secure;
    setNeedsDisplay();
}

std::shared_ptr<TextField> TextField::editingField()
{
    return currentEditor().lock();
}

bool TextField::becomeFirstResponder()
{
    if (editing_)
        return true;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    // If the current editor refuses to resign, this field stays not editing and returns false,
    // though its delegate was already asked.
    if (auto other = editingField(); other && !other->resignFirstResponder())
        return false;
    editing_ = true;
    currentEditor() = std::static_pointer_cast<TextField>(shared_from_this());
    if (delegate)
        delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!editing_)
        return true;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textFieldShouldEndEditing(*this))
        return false;
    editing_ = false;
    // Cleared before the did-end callbacks, so editingField returns null inside them.
    currentEditor().reset();
    if (delegate)
        delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidEnd);
    return true;
}

void TextField::insertText(const std::string& text)
{
    // Each character is its own replaceCharacters call at the end of the text; a refused character
    // is skipped and the rest are still offered. The min keeps a cut-off last sequence inside the
    // string.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::min(
            StringEncoding::utf8SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        (void)replaceCharacters(text_.size(), 0, text.substr(at, length));
        at += length;
    }
}

void TextField::deleteBackward()
{
    if (text_.empty())
        return;
    std::size_t start = text_.size() - 1;
    // Walks back over continuation bytes to the lead byte, so a whole character goes: for a
    // two-byte last character, start ends at size - 2.
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80)
        --start;
    (void)replaceCharacters(start, text_.size() - start, {});
}

void TextField::pressReturn()
{
    if (!editing_)
        return;
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldReturn(*this))
        return;
    sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
}

bool TextField::replaceCharacters(std::size_t location, std::size_t length, const std::string& replacement)
{
    // Every edit passes here, so a field that is not editing ignores keys.
    if (!editing_)
        return false;
    if (auto delegate = delegate_.lock(); delegate
        && !delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, location, length, replacement))
        return false;
    text_.replace(location, length, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvents::EditingChanged);
    return true;
}

void TextField::touchesEnded(const Touches& touches, const Event& event)
{
    Control::touchesEnded(touches, event);
    if (!touches.empty() && touchIsInside(*touches.front()))
        (void)becomeFirstResponder();
}

std::string TextField::displayedText() const
{
    if (!secureTextEntry_)
        return text_;
    std::string bullets;
    // One bullet per character, not per byte, so hidden multi-byte text shows its real length.
    for (std::size_t i = characterCount(text_); i > 0; --i)
        bullets += bullet;
    return bullets;
}

void TextField::drawRect(BitmapContext& context, const Rect&)
{
    const Rect b = bounds();
    if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
        context.setStrokeColor(borderColor);
        context.strokeRect(b.insetBy(0.5, 0.5));
    }
    const bool showsPlaceholder = text_.empty();
    const double lineHeight = font_.lineHeight();
    // Bounds 200 by 30 with a 20-high font line give the rect (4, 5, 192, 20).
    const Rect line { b.minX() + textInset, b.minY() + (b.size.height - lineHeight) / 2, b.size.width - 2 * textInset,
        lineHeight };
    context.setFillColor(showsPlaceholder ? placeholderColor : textColor_);
    context.drawTextInRect(
        showsPlaceholder ? placeholder_ : displayedText(), line, font_, alignment_, LineBreakMode::TailTruncation);
}

}
