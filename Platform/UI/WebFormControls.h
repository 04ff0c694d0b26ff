#pragma once

#include "Platform/UI/WebForm.h"

#include <litehtml/litehtml.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Control;
class View;
struct WebControlStyle;

// The fields of a page's forms as controls of our own, each placed over the box the layout left
// for its element, so that a person (or the simulator) types into and taps them like any other
// view. A field answers to its label (a label element around it or naming it in `for`), its name
// (the accessibility identifier) or its placeholder. A submit button, or the
// return key in a text field, hands its form to `submit`.
class WebFormControls {
public:
    using Submit = std::function<void(const litehtml::element::ptr& form, const litehtml::element::ptr& submitter)>;

    WebFormControls();
    ~WebFormControls();
    WebFormControls(const WebFormControls&) = delete;
    WebFormControls& operator=(const WebFormControls&) = delete;

    // Drops the controls of the previous document and makes the new one's inside `parent`.
    void build(const litehtml::document::ptr& document, View& parent, double zoom, Submit submit);
    void clear();

    // What the form sends: its named fields in page order, with the submitter's own value.
    WebForm::Fields fieldsOf(const litehtml::element::ptr& form, const litehtml::element::ptr& submitter) const;

    // What the person has entered, to carry over when the same page is laid out again.
    std::vector<std::string> state() const;
    void restore(const std::vector<std::string>& state);

    // The form an element belongs to, if any.
    static litehtml::element::ptr formOf(const litehtml::element::ptr& element);

private:
    struct Field;

    void collect(const litehtml::element::ptr& element, const std::string& enclosingLabel);
    void makeControl(const std::shared_ptr<Field>& field, View& parent, double zoom);
    void makeTextField(const std::shared_ptr<Field>& field, const WebControlStyle& style);
    void makeCheckButton(const std::shared_ptr<Field>& field, const WebControlStyle& style);
    void makeButton(const std::shared_ptr<Field>& field, const WebControlStyle& style);
    std::function<void(Control&)> action(const std::shared_ptr<Field>& field, void (WebFormControls::*step)(Field&));
    void choose(Field& field);
    void submitFrom(Field& field);

    std::vector<std::shared_ptr<Field>> fields_;
    std::vector<std::pair<std::string, std::string>> labels_;
    Submit submit_;
};

}
