/*
 * Mirrors a laid-out page's form elements as native controls. build walks the document once
 * through collect, recording each input, select, textarea and button as a Field with its enclosing
 * form and label, then applies labels that name an id and makes a control over each element's box.
 * Taps and the return key run choose or submitFrom through callbacks that hold their Field weakly.
 * fieldsOf reads the controls back into what a submission sends, and state and restore save and
 * replay their contents by position in fields_.
 */
#include "Platform/UI/WebFormControls.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/WebCheckButton.h"
#include "Platform/UI/WebControlStyle.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// A select shows its choice with a mark that says a tap changes it.
const std::string menuMark = " \u25BE";

// Goes through unsigned char because std::tolower on a negative char value is undefined.
std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string attribute(const litehtml::element::ptr& element, const char* name)
{
    const char* value = element->get_attr(name);
    return value ? value : "";
}

std::string tagOf(const litehtml::element::ptr& element)
{
    const char* tag = element->get_tagName();
    return tag ? lowercase(tag) : "";
}

// The text of the element and all its descendants, with leading and trailing spaces, tabs and line
// breaks cut; "  Go \n" gives "Go", and all-blank text gives an empty string.
std::string textOf(const litehtml::element::ptr& element)
{
    litehtml::tstring text;
    element->get_text(text);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

enum class Kind { Text, Password, Hidden, Check, Radio, Submit, Plain, Select, TextArea };

// select and textarea go by tag alone; a button element submits unless its type is button or
// reset; an input goes by its lowercased type, with image counted as submit and a missing or
// unknown type treated as text.
Kind kindOf(const litehtml::element::ptr& element, const std::string& tag)
{
    if (tag == "select")
        return Kind::Select;
    if (tag == "textarea")
        return Kind::TextArea;
    const std::string type = lowercase(attribute(element, "type"));
    if (tag == "button")
        return type == "button" || type == "reset" ? Kind::Plain : Kind::Submit;
    if (type == "password")
        return Kind::Password;
    if (type == "hidden")
        return Kind::Hidden;
    if (type == "checkbox")
        return Kind::Check;
    if (type == "radio")
        return Kind::Radio;
    if (type == "submit" || type == "image")
        return Kind::Submit;
    if (type == "button" || type == "reset")
        return Kind::Plain;
    return Kind::Text;
}

}

// One form element and the control made for it: text is set for the text kinds, button for the
// other shown kinds, and neither for hidden. form is the nearest form ancestor or null, and fields
// share a form by pointer identity.
struct WebFormControls::Field {
    litehtml::element::ptr element;
    litehtml::element::ptr form;
    Kind kind = Kind::Text;
    std::string label;
    std::shared_ptr<TextField> text;
    std::shared_ptr<Button> button;
    // A select's options as (value, shown text), and which one is chosen.
    std::vector<std::pair<std::string, std::string>> options;
    std::size_t chosen = 0;
};

WebFormControls::WebFormControls() = default;

WebFormControls::~WebFormControls()
{
    clear();
}

// Starts at the parent and walks upwards to the nearest form element; a null element, or one
// outside any form, gives null.
litehtml::element::ptr WebFormControls::formOf(const litehtml::element::ptr& element)
{
    for (auto parent = element ? element->parent() : nullptr; parent; parent = parent->parent()) {
        if (tagOf(parent) == "form")
            return parent;
    }
    return nullptr;
}

// Each control is taken out of its superview before the fields are dropped, so no control of an
// old page stays on screen.
void WebFormControls::clear()
{
    for (const auto& field : fields_) {
        if (field->text)
            field->text->removeFromSuperview();
        if (field->button)
            field->button->removeFromSuperview();
    }
    fields_.clear();
    labels_.clear();
}

void WebFormControls::build(const litehtml::document::ptr& document, View& parent, double zoom, Submit submit)
{
    clear();
    // submit_ is replaced even when the new document is empty, so an old page's callback is not
    // kept.
    submit_ = std::move(submit);
    if (!document || !document->root())
        return;
    collect(document->root(), {});
    for (const auto& field : fields_) {
        const std::string id = attribute(field->element, "id");
        // A label whose for names the field's id replaces the enclosing label; with several, the
        // last in page order wins. A field without an id keeps its enclosing label.
        for (const auto& [target, text] : labels_) {
            if (!id.empty() && target == id)
                field->label = text;
        }
        makeControl(field, parent, zoom);
    }
}

void WebFormControls::collect(const litehtml::element::ptr& element, const std::string& enclosingLabel)
{
    const std::string tag = tagOf(element);
    // The label passes down to descendants, so an input inside a label reading "Name" takes
    // "Name"; that text includes everything inside the label.
    std::string label = enclosingLabel;
    if (tag == "label") {
        label = textOf(element);
        labels_.emplace_back(attribute(element, "for"), label);
    }
    if (tag == "input" || tag == "select" || tag == "textarea" || tag == "button") {
        auto field = std::make_shared<Field>();
        field->element = element;
        field->form = formOf(element);
        field->kind = kindOf(element, tag);
        field->label = label;
        fields_.push_back(std::move(field));
        // Descent stops at a control element, except for select, whose option children must still
        // be read into it.
        if (tag != "select")
            return;
    }
    // An option joins the most recently collected field if that is a select, so options nested
    // under the select at any depth reach it. The last option marked selected becomes the choice;
    // with none marked, the first stays chosen.
    if (tag == "option" && !fields_.empty() && fields_.back()->kind == Kind::Select) {
        auto& select = *fields_.back();
        const char* value = element->get_attr("value");
        // Without a value attribute, an option's value is its trimmed text.
        select.options.emplace_back(value ? value : textOf(element), textOf(element));
        if (element->get_attr("selected"))
            select.chosen = select.options.size() - 1;
    }
    for (std::size_t i = 0; i < element->get_children_count(); ++i)
        collect(element->get_child(static_cast<int>(i)), label);
}

// A control can outlive the page it was made for (the simulator may hold it); it then does nothing.
std::function<void(Control&)> WebFormControls::action(
    const std::shared_ptr<Field>& field, void (WebFormControls::*step)(Field&))
{
    // The weak pointer expires once fields_ no longer holds the field, after clear() or a rebuild;
    // this itself is captured as a plain pointer.
    return [this, weak = std::weak_ptr<Field>(field), step](Control&) {
        if (auto live = weak.lock())
            (this->*step)(*live);
    };
}

void WebFormControls::makeControl(const std::shared_ptr<Field>& field, View& parent, double zoom)
{
    // Hidden inputs get no control; fieldsOf reads their value straight from the element.
    if (field->kind == Kind::Hidden)
        return;
    const auto style = WebControlStyle::of(field->element, zoom);
    if (field->kind == Kind::Text || field->kind == Kind::Password || field->kind == Kind::TextArea)
        makeTextField(field, style);
    else if (field->kind == Kind::Check || field->kind == Kind::Radio)
        makeCheckButton(field, style);
    else
        makeButton(field, style);
    if (field->text)
        parent.addSubview(field->text);
    else
        parent.addSubview(field->button);
}

void WebFormControls::makeTextField(const std::shared_ptr<Field>& field, const WebControlStyle& style)
{
    // The field's own inset lies over the page's padding, so that its text starts where the page's
    // content box does; the page draws the box around it.
    const Rect& content = style.contentBox;
    // With a content box from x 20 to 120 and an inset of 4, the field spans x 16 to 124, while
    // its height is the border box's.
    field->text = TextField::create({ content.minX() - TextField::textInset, style.borderBox.minY(),
        content.size.width + 2 * TextField::textInset, style.borderBox.size.height });
    field->text->setFont(style.font);
    field->text->setTextColor(style.colour);
    field->text->setPlaceholder(attribute(field->element, "placeholder"));
    // A textarea starts with its content as text; the other text kinds start from the value
    // attribute.
    field->text->setText(field->kind == Kind::TextArea ? textOf(field->element) : attribute(field->element, "value"));
    field->text->setSecureTextEntry(field->kind == Kind::Password);
    field->text->setAccessibilityLabel(field->label.empty() ? attribute(field->element, "name") : field->label);
    field->text->setAccessibilityIdentifier(attribute(field->element, "name"));
    field->text->addAction(action(field, &WebFormControls::submitFrom), ControlEvents::EditingDidEndOnExit);
}

void WebFormControls::makeCheckButton(const std::shared_ptr<Field>& field, const WebControlStyle& style)
{
    const bool radio = field->kind == Kind::Radio;
    field->button = WebCheckButton::create(
        radio ? WebCheckButton::Shape::Round : WebCheckButton::Shape::Box, style.borderBox);
    field->button->setSelected(field->element->get_attr("checked") != nullptr);
    const std::string name = attribute(field->element, "name");
    // Radios of one group share a name, so a radio without a label answers to its name and value,
    // such as "size small"; the identifier is built the same way even when there is a label.
    field->button->setAccessibilityLabel(
        field->label.empty() ? name + (radio ? " " + attribute(field->element, "value") : "") : field->label);
    field->button->setAccessibilityIdentifier(name + (radio ? " " + attribute(field->element, "value") : ""));
    field->button->addAction(action(field, &WebFormControls::choose), ControlEvents::TouchUpInside);
}

// Buttons and menus: the page draws their box, the control their caption over it.
void WebFormControls::makeButton(const std::shared_ptr<Field>& field, const WebControlStyle& style)
{
    field->button = Button::create(ButtonType::Custom, style.borderBox);
    field->button->titleLabel().setFont(style.font);
    field->button->setTitleColor(style.colour, ControlState::Normal);
    if (field->kind == Kind::Select) {
        const auto& options = field->options;
        // The title is the chosen option's shown text followed by the menu mark; a select with no
        // options gets an empty title.
        field->button->setTitle(
            options.empty() ? std::string() : options[field->chosen].second + menuMark, ControlState::Normal);
        field->button->setAccessibilityLabel(field->label.empty() ? attribute(field->element, "name") : field->label);
        field->button->setAccessibilityIdentifier(attribute(field->element, "name"));
        field->button->addAction(action(field, &WebFormControls::choose), ControlEvents::TouchUpInside);
        return;
    }
    // A <button> shows its own content, which the page lays out and draws.
    const bool ownContent = tagOf(field->element) == "button";
    const std::string value = attribute(field->element, "value");
    // An input button without a value shows "Submit", and the accessibility label uses the same
    // text.
    const std::string title = ownContent ? textOf(field->element) : value.empty() ? std::string("Submit") : value;
    if (!ownContent)
        field->button->setTitle(title, ControlState::Normal);
    field->button->setAccessibilityLabel(title);
    // Only submit kinds act; plain buttons (type button or reset) get no action.
    if (field->kind == Kind::Submit)
        field->button->addAction(action(field, &WebFormControls::submitFrom), ControlEvents::TouchUpInside);
}

void WebFormControls::choose(Field& field)
{
    if (field.kind == Kind::Select) {
        if (field.options.empty())
            return;
        // There is no menu here: each tap moves to the next option and wraps from the last to the
        // first, so with three options index 2 goes to 0.
        field.chosen = (field.chosen + 1) % field.options.size();
        field.button->setTitle(field.options[field.chosen].second + menuMark, ControlState::Normal);
        return;
    }
    if (field.kind == Kind::Check) {
        field.button->setSelected(!field.button->isSelected());
        return;
    }
    // A radio switches itself on and every other radio with the same name in the same form off;
    // radios outside any form share the null form.
    const std::string name = attribute(field.element, "name");
    for (const auto& other : fields_) {
        if (other->kind == Kind::Radio && other->form == field.form && attribute(other->element, "name") == name)
            other->button->setSelected(other.get() == &field);
    }
}

void WebFormControls::submitFrom(Field& field)
{
    // Without a submit callback the tap does nothing.
    if (submit_)
        submit_(field.form, field.element);
}

WebForm::Fields WebFormControls::fieldsOf(
    const litehtml::element::ptr& form, const litehtml::element::ptr& submitter) const
{
    WebForm::Fields fields;
    for (const auto& field : fields_) {
        const std::string name = attribute(field->element, "name");
        // A field is sent only if it belongs to this form, has a name and has no disabled
        // attribute; fields keep page order.
        if (field->form != form || name.empty() || field->element->get_attr("disabled"))
            continue;
        const std::string value = attribute(field->element, "value");
        switch (field->kind) {
        case Kind::Text:
        case Kind::Password:
        case Kind::TextArea:
            fields.emplace_back(name, field->text->text());
            break;
        case Kind::Hidden:
            fields.emplace_back(name, value);
            break;
        case Kind::Check:
        case Kind::Radio:
            if (field->button->isSelected())
                fields.emplace_back(name, value.empty() ? "on" : value);
            break;
        case Kind::Select:
            if (!field->options.empty())
                fields.emplace_back(name, field->options[field->chosen].first);
            break;
        case Kind::Submit:
            // Only the pressed submit button sends its name and value, so a form with two named
            // buttons tells which one was used.
            if (field->element == submitter)
                fields.emplace_back(name, value);
            break;
        case Kind::Plain:
            break;
        }
    }
    return fields;
}

// One entry per field in fields_ order: a text field's text, a select's chosen index as digits,
// "1" for a selected check or radio, and empty for all else, hidden and plain fields included, so
// positions line up on restore.
std::vector<std::string> WebFormControls::state() const
{
    std::vector<std::string> state;
    for (const auto& field : fields_) {
        if (field->text)
            state.push_back(field->text->text());
        else if (field->kind == Kind::Select)
            state.push_back(std::to_string(field->chosen));
        else
            state.push_back(field->button && field->button->isSelected() ? "1" : "");
    }
    return state;
}

void WebFormControls::restore(const std::vector<std::string>& state)
{
    // A state with a different number of entries belongs to a different set of fields and is
    // ignored entirely.
    if (state.size() != fields_.size())
        return;
    for (std::size_t i = 0; i < state.size(); ++i) {
        auto& field = *fields_[i];
        if (field.text) {
            field.text->setText(state[i]);
        } else if (field.kind == Kind::Select && !field.options.empty()) {
            // The leading "0" means stoul always finds a digit, so an empty entry gives 0; the
            // index is clamped to the last option, so "7" with three options chooses index 2.
            field.chosen = std::min<std::size_t>(std::stoul("0" + state[i]), field.options.size() - 1);
            field.button->setTitle(field.options[field.chosen].second + menuMark, ControlState::Normal);
        } else if (field.button && (field.kind == Kind::Check || field.kind == Kind::Radio)) {
            // A non-empty entry selects the button, an empty one clears it.
            field.button->setSelected(!state[i].empty());
        }
    }
}

}
