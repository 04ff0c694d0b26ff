#include "Platform/UI/WebFormControls.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

constexpr std::string_view unchecked = "\u2610";
constexpr std::string_view checked = "\u2611";
constexpr std::string_view radioOff = "\u25CB";
constexpr std::string_view radioOn = "\u25C9";
// A select shows its choice with a mark that says a tap changes it.
const std::string menuMark = " \u25BE";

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

litehtml::element::ptr WebFormControls::formOf(const litehtml::element::ptr& element)
{
    for (auto parent = element ? element->parent() : nullptr; parent; parent = parent->parent()) {
        if (tagOf(parent) == "form")
            return parent;
    }
    return nullptr;
}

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
    submit_ = std::move(submit);
    if (!document || !document->root())
        return;
    collect(document->root(), {});
    for (const auto& field : fields_) {
        const std::string id = attribute(field->element, "id");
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
        if (tag != "select")
            return;
    }
    if (tag == "option" && !fields_.empty() && fields_.back()->kind == Kind::Select) {
        auto& select = *fields_.back();
        const char* value = element->get_attr("value");
        select.options.emplace_back(value ? value : textOf(element), textOf(element));
        if (element->get_attr("selected"))
            select.chosen = select.options.size() - 1;
    }
    for (std::size_t i = 0; i < element->get_children_count(); ++i)
        collect(element->get_child(static_cast<int>(i)), label);
}

void WebFormControls::makeControl(const std::shared_ptr<Field>& shared, View& parent, double zoom)
{
    auto& field = *shared;
    if (field.kind == Kind::Hidden)
        return;
    const auto box = field.element->get_placement();
    const Rect frame { box.x * zoom, box.y * zoom, box.width * zoom, box.height * zoom };
    const std::string name = attribute(field.element, "name");
    const std::string value = attribute(field.element, "value");
    // A control can outlive the page it was made for (the simulator may hold it); it then does nothing.
    const auto act = [this, weak = std::weak_ptr<Field>(shared)](void (WebFormControls::*step)(Field&)) {
        return [this, weak, step](Control&) {
            if (auto field = weak.lock())
                (this->*step)(*field);
        };
    };
    switch (field.kind) {
    case Kind::Text:
    case Kind::Password:
    case Kind::TextArea: {
        field.text = TextField::create(frame);
        field.text->setBorderStyle(TextBorderStyle::Line);
        field.text->setFont(Font::systemFont(std::max(8.0, 13 * zoom)));
        field.text->setPlaceholder(attribute(field.element, "placeholder"));
        field.text->setText(field.kind == Kind::TextArea ? textOf(field.element) : value);
        field.text->setSecureTextEntry(field.kind == Kind::Password);
        field.text->setAccessibilityLabel(field.label.empty() ? name : field.label);
        field.text->setAccessibilityIdentifier(name);
        field.text->addAction(act(&WebFormControls::submitFrom), ControlEvents::EditingDidEndOnExit);
        parent.addSubview(field.text);
        return;
    }
    default:
        break;
    }
    field.button = Button::create(
        field.kind == Kind::Submit || field.kind == Kind::Plain ? ButtonType::RoundedRect : ButtonType::Custom, frame);
    field.button->titleLabel().setFont(Font::systemFont(std::max(8.0, 13 * zoom)));
    field.button->setTitleColor(Color { 0, 0, 0, 1 }, ControlState::Normal);
    if (field.kind == Kind::Check || field.kind == Kind::Radio) {
        const bool radio = field.kind == Kind::Radio;
        field.button->setTitle(std::string(radio ? radioOff : unchecked), ControlState::Normal);
        field.button->setTitle(std::string(radio ? radioOn : checked), ControlState::Selected);
        field.button->setSelected(field.element->get_attr("checked") != nullptr);
        field.button->setAccessibilityLabel(field.label.empty() ? name + (radio ? " " + value : "") : field.label);
        field.button->setAccessibilityIdentifier(name + (radio ? " " + value : ""));
        field.button->addAction(act(&WebFormControls::choose), ControlEvents::TouchUpInside);
    } else if (field.kind == Kind::Select) {
        const auto& options = field.options;
        field.button->setTitle(
            options.empty() ? std::string() : options[field.chosen].second + menuMark, ControlState::Normal);
        field.button->setAccessibilityLabel(field.label.empty() ? name : field.label);
        field.button->setAccessibilityIdentifier(name);
        field.button->addAction(act(&WebFormControls::choose), ControlEvents::TouchUpInside);
    } else {
        const std::string title = field.element->get_tagName() == std::string("button") ? textOf(field.element)
            : value.empty()                                                             ? std::string("Submit")
                                                                                        : value;
        field.button->setTitle(title, ControlState::Normal);
        field.button->setAccessibilityLabel(title);
        if (field.kind == Kind::Submit)
            field.button->addAction(act(&WebFormControls::submitFrom), ControlEvents::TouchUpInside);
    }
    parent.addSubview(field.button);
}

void WebFormControls::choose(Field& field)
{
    if (field.kind == Kind::Select) {
        if (field.options.empty())
            return;
        field.chosen = (field.chosen + 1) % field.options.size();
        field.button->setTitle(field.options[field.chosen].second + menuMark, ControlState::Normal);
        return;
    }
    if (field.kind == Kind::Check) {
        field.button->setSelected(!field.button->isSelected());
        return;
    }
    const std::string name = attribute(field.element, "name");
    for (const auto& other : fields_) {
        if (other->kind == Kind::Radio && other->form == field.form && attribute(other->element, "name") == name)
            other->button->setSelected(other.get() == &field);
    }
}

void WebFormControls::submitFrom(Field& field)
{
    if (submit_)
        submit_(field.form, field.element);
}

WebForm::Fields WebFormControls::fieldsOf(
    const litehtml::element::ptr& form, const litehtml::element::ptr& submitter) const
{
    WebForm::Fields fields;
    for (const auto& field : fields_) {
        const std::string name = attribute(field->element, "name");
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
            if (field->element == submitter)
                fields.emplace_back(name, value);
            break;
        case Kind::Plain:
            break;
        }
    }
    return fields;
}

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
    if (state.size() != fields_.size())
        return;
    for (std::size_t i = 0; i < state.size(); ++i) {
        auto& field = *fields_[i];
        if (field.text) {
            field.text->setText(state[i]);
        } else if (field.kind == Kind::Select && !field.options.empty()) {
            field.chosen = std::min<std::size_t>(std::stoul("0" + state[i]), field.options.size() - 1);
            field.button->setTitle(field.options[field.chosen].second + menuMark, ControlState::Normal);
        } else if (field.button && (field.kind == Kind::Check || field.kind == Kind::Radio)) {
            field.button->setSelected(!state[i].empty());
        }
    }
}

}
