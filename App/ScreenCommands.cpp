/*
 * Provides the simulator's screen commands, which act on the application's key window the way a
 * person does. They cover taps, touch-down, move and up sequences for drags, pinches and sliders,
 * typing into text fields, and pressing the buttons of alerts and action sheets. They also print a
 * tree of the views and save a PNG screenshot. Named targets are found through ScreenNames, and a
 * failed lookup is reported through failNoName with the kind of thing sought. Coordinates are
 * points, and each handler returns true on success or the result of simulator.fail.
 */
#include "App/ScreenCommands.h"

#include "App/Simulator.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

using Arguments = std::vector<std::string>;
using platform::Application;

namespace {

// The view's dynamic type is read from RTTI and demangled, and a leading platform:: (10
// characters) is removed, so a platform::Button prints as Button. __cxa_demangle returns a
// malloc'd buffer, hence the unique_ptr that frees it.
std::string typeName(const platform::View& view)
{
    const char* mangled = typeid(view).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // A status other than 0 means demangling failed and the pointer is null, so the mangled name
    // is used instead.
    std::string name = status == 0 ? demangled.get() : mangled;
    if (name.starts_with("platform::"))
        name.erase(0, 10);
    return name;
}

// One line per view: the type and frame (x, y, width, height), then only the facts that apply,
// such as a label, title, text, control state, a non-zero tag, hidden, or an alpha below 1.
std::string describe(const platform::View& view)
{
    std::ostringstream line;
    const auto frame = view.frame();
    line << typeName(view) << " (" << frame.origin.x << " " << frame.origin.y << " " << frame.size.width << " "
         << frame.size.height << ")";
    if (!view.accessibilityLabel().empty())
        line << " \"" << view.accessibilityLabel() << "\"";
    // The identifier is left out when it equals the label, so a view named twice prints its name
    // once.
    if (!view.accessibilityIdentifier().empty() && view.accessibilityIdentifier() != view.accessibilityLabel())
        line << " id \"" << view.accessibilityIdentifier() << "\"";
    if (auto* button = dynamic_cast<const platform::Button*>(&view); button && !button->currentTitle().empty())
        line << " title \"" << button->currentTitle() << "\"";
    if (auto* label = dynamic_cast<const platform::Label*>(&view); label && !label->text().empty())
        line << " text \"" << label->text() << "\"";
    if (auto* field = dynamic_cast<const platform::TextField*>(&view))
        // A password stays hidden in the tree as on the screen.
        line << " field \""
             << (field->isSecureTextEntry() ? std::string(field->text().empty() ? "" : "(hidden)") : field->text())
             << "\"" << (field->isEditing() ? " editing" : "");
    if (auto* slider = dynamic_cast<const platform::Slider*>(&view))
        line << " value " << slider->value();
    // Every view that is a Control adds enabled or disabled, plus selected and highlighted only
    // when they are set.
    if (auto* control = dynamic_cast<const platform::Control*>(&view))
        line << (control->isEnabled() ? " enabled" : " disabled") << (control->isSelected() ? " selected" : "")
             << (control->isHighlighted() ? " highlighted" : "");
    if (view.tag() != 0)
        line << " tag " << view.tag();
    if (view.isHidden())
        line << " hidden";
    if (view.alpha() < 1.0)
        line << " alpha " << view.alpha();
    return line.str();
}

// Depth-first, with two spaces per level: a view at depth 2 is indented four spaces, its drawn
// elements six, and its subviews follow at depth 3.
void printTree(std::ostream& out, const platform::View& view, int depth)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out << indent << describe(view) << "\n";
    // The parts the view draws itself, tapped by their names as views are.
    for (const auto& element : view.accessibilityElements()) {
        const auto& frame = element.frame;
        // An element's value, when it has one, follows its quoted label after a blank.
        out << indent << "  element (" << frame.origin.x << " " << frame.origin.y << " " << frame.size.width << " "
            << frame.size.height << ") \"" << element.label << "\""
            << (element.value.empty() ? "" : " " + element.value) << "\n";
    }
    for (const auto& subview : view.subviews())
        printTree(out, *subview, depth + 1);
}

// The midpoint of the view's bounds, converted with a null target view; focusField taps the key
// window at this point to focus a field.
platform::Point centreInWindow(const platform::View& view)
{
    const auto bounds = view.bounds();
    return view.convertPointToView({ bounds.midX(), bounds.midY() }, nullptr);
}

bool tap(Simulator& simulator, const Arguments& arguments)
{
    auto window = Application::shared().keyWindow();
    if (!window)
        return simulator.fail("there is no window");
    // Two numbers are a point, so tap 160 240 taps there. If either fails to parse, as in tap Foo
    // 2, the two words fall through to the one-argument check and end at the usage message.
    if (arguments.size() == 2) {
        auto x = Simulator::number(arguments[0]);
        auto y = Simulator::number(arguments[1]);
        if (x && y) {
            window->tap({ *x, *y });
            return true;
        }
    }
    if (arguments.size() != 1)
        return simulator.fail("usage: tap LABEL | tap X Y");
    // ScreenNames::findTapPoint resolves the name to a point to tap; a null result means nothing
    // has that name, and failNoName reports it for any kind.
    auto point = ScreenNames::findTapPoint(arguments[0]);
    if (!point)
        return simulator.failNoName(
            "nothing on the screen is called \"" + arguments[0] + "\"", ScreenNames::Kind::Anything);
    window->tap(*point);
    return true;
}

// Presses the button of an alert or action sheet, or says which buttons it has.
template <typename Panel>
bool pressButton(Simulator& simulator, Panel& panel, const std::string& kind, const std::string& title)
{
    // AlertView and ActionSheet both serve as Panel here through pressButtonWithTitle,
    // numberOfButtons and buttonTitleAtIndex. When no title matches, the failure lists every
    // button, each passed through ScreenNames::typed.
    if (panel.pressButtonWithTitle(title))
        return true;
    std::string buttons;
    for (int i = 0; i < panel.numberOfButtons(); ++i)
        buttons += (buttons.empty() ? "" : ", ") + ScreenNames::typed(panel.buttonTitleAtIndex(i));
    return simulator.fail("the " + kind + " has no button \"" + title + "\"; its buttons: " + buttons);
}

bool press(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 1)
        return simulator.fail("usage: press BUTTON");
    // An alert lies over everything, an action sheet over its view.
    if (auto alerts = platform::AlertView::visibleAlerts(); !alerts.empty())
        return pressButton(simulator, *alerts.back(), "alert", arguments[0]);
    // With no alert showing, the last sheet in the visible list gets the press; with neither
    // showing, the command fails.
    auto sheets = platform::ActionSheet::visibleSheets();
    if (sheets.empty())
        return simulator.fail("no alert is showing");
    return pressButton(simulator, *sheets.back(), "action sheet", arguments[0]);
}

bool alerts(Simulator& simulator, const Arguments&)
{
    auto visible = platform::AlertView::visibleAlerts();
    // Sheets print before alerts, one line each, and both kinds print when both are showing.
    auto sheets = platform::ActionSheet::visibleSheets();
    if (visible.empty() && sheets.empty())
        simulator.out() << "no alert is showing\n";
    for (const auto& sheet : sheets) {
        simulator.out() << "action sheet \"" << sheet->title() << "\" buttons:";
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            simulator.out() << " \"" << sheet->buttonTitleAtIndex(i) << "\"";
        simulator.out() << "\n";
    }
    for (const auto& alert : visible) {
        simulator.out() << "alert \"" << alert->title() << "\" \"" << alert->message() << "\" buttons:";
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            simulator.out() << " \"" << alert->buttonTitleAtIndex(i) << "\"";
        simulator.out() << "\n";
    }
    return true;
}

// The field a person taps to type into; null when there is none or it takes no text now (it has said why).
std::shared_ptr<platform::TextField> focusField(Simulator& simulator, const std::string& name)
{
    auto field = std::static_pointer_cast<platform::TextField>(
        ScreenNames::findView(name, ScreenNames::Kind::TextField));
    if (!field) {
        simulator.failNoName("no text field is called \"" + name + "\"", ScreenNames::Kind::TextField);
        return nullptr;
    }
    // The field is tapped at its centre only when it is not already editing, so typing twice into
    // one field taps it only once.
    if (!field->isEditing())
        Application::shared().keyWindow()->tap(centreInWindow(*field));
    // Checked again because the tap may not start editing, in which case the field is taken to
    // refuse text now.
    if (!field->isEditing()) {
        simulator.fail("the field does not take text now");
        return nullptr;
    }
    return field;
}

// Each \b in the text is a press of the backspace key; anything else is typed as it stands.
bool type(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 2)
        return simulator.fail("usage: type FIELD TEXT");
    auto field = focusField(simulator, arguments[0]);
    if (!field)
        return false;
    constexpr std::string_view backspace = "\\b";
    std::string_view text = arguments[1];
    // The marker is the two characters backslash and b, as they arrive in the argument. For
    // secrt\b\bet: insert secrt, delete to secr, insert nothing, delete to sec, then insert et,
    // leaving secet.
    for (auto at = text.find(backspace); at != std::string_view::npos; at = text.find(backspace)) {
        field->insertText(std::string(text.substr(0, at)));
        field->deleteBackward();
        text.remove_prefix(at + backspace.size());
    }
    field->insertText(std::string(text));
    return true;
}

// As a person selects all the text and deletes it: backspace until the field is empty, or until
// the field refuses a deletion.
bool clear(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 1)
        return simulator.fail("usage: clear FIELD");
    auto field = focusField(simulator, arguments[0]);
    if (!field)
        return false;
    // The length is read again after each deletion; a deletion that leaves it unchanged ends with
    // a failure instead of looping forever.
    for (auto length = field->text().size(); length > 0; length = field->text().size()) {
        field->deleteBackward();
        if (field->text().size() == length)
            return simulator.fail("the field keeps its text");
    }
    return true;
}

bool pressReturn(Simulator& simulator, const Arguments&)
{
    // Acts on whichever field is editing now rather than on a named one, so it follows a type or
    // tap that focused a field.
    auto field = platform::TextField::editingField();
    if (!field)
        return simulator.fail("no field is being edited");
    field->pressReturn();
    return true;
}

// Drags the thumb to the place of the value, as a finger would.
bool slide(Simulator& simulator, const Arguments& arguments)
{
    // The value is parsed only when there are exactly two arguments; with any other count, or a
    // value that is not a number, the usage message is given.
    auto value = arguments.size() == 2 ? Simulator::number(arguments[1]) : std::nullopt;
    if (!value)
        return simulator.fail("usage: slide SLIDER VALUE");
    auto slider = std::static_pointer_cast<platform::Slider>(
        ScreenNames::findView(arguments[0], ScreenNames::Kind::Slider));
    if (!slider)
        return simulator.failNoName("no slider is called \"" + arguments[0] + "\"", ScreenNames::Kind::Slider);
    const auto thumb = slider->thumbRect();
    const double range = slider->maximumValue() - slider->minimumValue();
    // The thumb's centre can travel the slider's width less one thumb side, and the value's range
    // maps onto that travel.
    const double track = slider->bounds().size.width - platform::Slider::thumbSide;
    // For a slider from 1 to 5 at value 2 with 170 points of travel, sliding to 2.5 moves (0.5 /
    // 4) × 170 = 21.25 points right. A value below the current one moves left, and an empty range
    // moves nothing rather than divide by zero.
    const double distance = range > 0 ? (*value - slider->value()) / range * track : 0.0;
    // The drag starts at the thumb's centre in the window's coordinates and moves only
    // horizontally.
    const auto from = slider->convertPointToView({ thumb.midX(), thumb.midY() }, nullptr);
    const platform::Point to { from.x + distance, from.y };
    auto window = Application::shared().keyWindow();
    window->touchDown(from);
    window->touchMove(to);
    window->touchUp(to);
    return true;
}

// Two fingers go down at their starts, move together to their ends in a few even steps, and lift
// together, as a pinch or a two-finger drag does.
void moveTwoFingers(platform::Window& window, std::array<platform::Point, 2> from, std::array<platform::Point, 2> to)
{
    // At step k each finger is k/5 of the way along, so step 1 is a fifth of the way and step 5 is
    // the end. Both fingers move in the same touchMove call, which keeps them together.
    constexpr int steps = 5;
    const auto at = [&](int finger, int step) {
        const double share = static_cast<double>(step) / steps;
        const auto f = static_cast<std::size_t>(finger);
        return platform::Point { from[f].x + (to[f].x - from[f].x) * share, from[f].y + (to[f].y - from[f].y) * share };
    };
    window.touchDown(0, from[0]);
    window.touchDown(1, from[1]);
    for (int step = 1; step <= steps; ++step)
        window.touchMove({ { 0, at(0, step) }, { 1, at(1, step) } });
    window.touchUp({ { 0, to[0] }, { 1, to[1] } });
}

// Takes exactly count arguments, all parsed as numbers; a wrong count or any word that is not a
// number gives nullopt.
std::optional<std::vector<double>> numbers(const Arguments& arguments, std::size_t count)
{
    if (arguments.size() != count)
        return std::nullopt;
    std::vector<double> values;
    for (const auto& argument : arguments) {
        auto value = Simulator::number(argument);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    return values;
}

bool pinch(Simulator& simulator, const Arguments& arguments)
{
    auto values = numbers(arguments, 4);
    // FROM and TO are distances between the fingers, so negative ones are refused.
    if (!values || (*values)[2] < 0 || (*values)[3] < 0)
        return simulator.fail("usage: pinch X Y FROM TO");
    auto window = Application::shared().keyWindow();
    if (!window)
        return simulator.fail("there is no window");
    const double x = (*values)[0];
    const double y = (*values)[1];
    // Each finger sits half the distance from the centre, along the line at y. For example, pinch
    // 160 240 40 160 puts the fingers at x 140 and 180 and ends them at 80 and 240.
    const double from = (*values)[2] / 2;
    const double to = (*values)[3] / 2;
    moveTwoFingers(*window, { { { x - from, y }, { x + from, y } } }, { { { x - to, y }, { x + to, y } } });
    return true;
}

bool twoFinger(Simulator& simulator, const Arguments& arguments)
{
    auto values = numbers(arguments, 6);
    if (!values)
        return simulator.fail("usage: twofinger X1 Y1 X2 Y2 DX DY");
    auto window = Application::shared().keyWindow();
    if (!window)
        return simulator.fail("there is no window");
    const auto& v = *values;
    // Both fingers move by the same DX DY: twofinger 120 240 200 240 0 -80 ends them at (120, 160)
    // and (200, 160).
    moveTwoFingers(*window, { { { v[0], v[1] }, { v[2], v[3] } } },
        { { { v[0] + v[4], v[1] + v[5] }, { v[2] + v[4], v[3] + v[5] } } });
    return true;
}

// One finger goes down at the start, moves to the end in a few even steps, and lifts there.
bool drag(Simulator& simulator, const Arguments& arguments)
{
    auto values = numbers(arguments, 4);
    if (!values)
        return simulator.fail("usage: drag X1 Y1 X2 Y2");
    auto window = Application::shared().keyWindow();
    if (!window)
        return simulator.fail("there is no window");
    const auto& v = *values;
    // Five moves at fifths of the way: drag 260 240 60 240 passes x 220, 180, 140, 100 and 60
    // before lifting at 60.
    constexpr int steps = 5;
    window->touchDown({ v[0], v[1] });
    for (int step = 1; step <= steps; ++step) {
        const double share = static_cast<double>(step) / steps;
        window->touchMove({ v[0] + (v[2] - v[0]) * share, v[1] + (v[3] - v[1]) * share });
    }
    window->touchUp({ v[2], v[3] });
    return true;
}

bool doubleTap(Simulator& simulator, const Arguments& arguments)
{
    auto values = numbers(arguments, 2);
    if (!values)
        return simulator.fail("usage: doubletap X Y");
    auto window = Application::shared().keyWindow();
    if (!window)
        return simulator.fail("there is no window");
    const platform::Point point { (*values)[0], (*values)[1] };
    // Two taps at one point, one straight after the other, with nothing run between them.
    window->tap(point);
    window->tap(point);
    return true;
}

bool tree(Simulator& simulator, const Arguments&)
{
    auto window = Application::shared().keyWindow();
    if (!window)
        return simulator.fail("there is no window");
    printTree(simulator.out(), *window, 0);
    return true;
}

bool screenshot(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 1)
        return simulator.fail("usage: screenshot FILE.png");
    // Null when there is no key window to render.
    auto image = platform::Compositor::renderKeyWindow();
    if (!image)
        return simulator.fail("there is no window to take");
    auto png = image->pngData();
    // An empty PNG encoding is reported as the same failure as a file that cannot be written.
    if (png.empty() || !platform::FileManager::writeAtomically(arguments[0], png))
        return simulator.fail("cannot write " + arguments[0]);
    simulator.out() << "saved " << arguments[0] << " (" << image->pixelWidth() << " x " << image->pixelHeight()
                    << " pixels)\n";
    return true;
}

}

// Each entry gives the command's name, its argument pattern, its help text, example uses and its
// handler, in that order.
std::vector<SimulatorCommand> screenCommands()
{
    return {
        { "tap", "LABEL | X Y",
            "tap the view, segment, page link or grid thumbnail with that name (tree lists the names; a name "
            "with blanks goes between double quotes), or a point of the screen in points",
            { "tap Shutter", "tap \"Vudod Uviz\"", "tap \"Thumbnail 2\"", "tap 160 240" }, tap },
        { "press", "BUTTON", "press a button of the alert or action sheet on top (alerts lists them)",
            { "press OK", "press Proceed" }, press },
        { "alerts", "", "show the alerts and action sheets on the screen, with their buttons", { "alerts" }, alerts },
        { "type", "FIELD TEXT",
            "tap a text field (by its label, name or placeholder) and type into it; \\b in the text is a backspace",
            { "type Copyright \"© 2024\"", "type \"Username or email\" tester", "type Password \"secrt\\b\\bet\"" },
            type },
        { "clear", "FIELD", "tap a text field and delete all of its text", { "clear Password" }, clear },
        { "return", "", "press the return key of the field being edited", { "return" }, pressReturn },
        { "slide", "SLIDER VALUE", "drag a slider's thumb to a value", { "slide Zoom 2.5" }, slide },
        { "pinch", "X Y FROM TO", "two fingers around a point go from one distance apart to another",
            { "pinch 160 240 40 160" }, pinch },
        { "twofinger", "X1 Y1 X2 Y2 DX DY", "drag two fingers together by a distance",
            { "twofinger 120 240 200 240 0 -80" }, twoFinger },
        { "drag", "X1 Y1 X2 Y2", "drag one finger from one point to another", { "drag 260 240 60 240" }, drag },
        { "doubletap", "X Y", "tap a point twice in quick succession", { "doubletap 160 240" }, doubleTap },
        { "tree", "", "print the views on the screen (and the thumbnails of a grid), each with its name and state",
            { "tree" }, tree },
        { "screenshot", "FILE.png", "save what the screen shows", { "screenshot /tmp/pelmo.png" }, screenshot },
    };
}
