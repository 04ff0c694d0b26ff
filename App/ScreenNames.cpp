/*
 * Turns the names a person types into views and tap points in the key window, and lists the names
 * on offer. Every lookup walks the view tree through topmostMatching, so the first hit is the one
 * drawn on top. A view that is not shown hides its whole subtree from every walk. findTapPoint
 * tries, in turn, the views' own names, segment titles, link texts and the accessibility elements
 * a view reports, and each try walks again from the key window. names walks the tree in its own
 * order, keeps each name once and quotes it through typed.
 */
#include "App/ScreenNames.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <functional>

using platform::View;

namespace {

bool isShown(const View& view)
{
    // An alpha of exactly 0 hides the view just as isHidden does.
    return !view.isHidden() && view.alpha() > 0.0;
}

bool isOfKind(const View& view, ScreenNames::Kind kind)
{
    // Kinds other than Anything test the dynamic type, so subclasses of TextField or Slider match
    // as well.
    switch (kind) {
    case ScreenNames::Kind::TextField:
        return dynamic_cast<const platform::TextField*>(&view) != nullptr;
    case ScreenNames::Kind::Slider:
        return dynamic_cast<const platform::Slider*>(&view) != nullptr;
    case ScreenNames::Kind::Anything:
        break;
    }
    // Reached for Anything, and for any value outside the enumerators, so both match every view.
    return true;
}

// The names the view itself answers to, the one a person sees first.
std::vector<std::string> ownNames(const View& view)
{
    // Label and identifier come first, then whatever the dynamic type adds; a view can collect
    // several names, and any of them finds it.
    std::vector<std::string> names { view.accessibilityLabel(), view.accessibilityIdentifier() };
    if (auto* button = dynamic_cast<const platform::Button*>(&view))
        names.push_back(button->currentTitle());
    if (auto* label = dynamic_cast<const platform::Label*>(&view))
        names.push_back(label->text());
    if (auto* field = dynamic_cast<const platform::TextField*>(&view))
        names.push_back(field->placeholder());
    // Unset labels, titles and placeholders are dropped here, so an empty name never finds a view
    // through them and never shows up in names.
    std::erase(names, std::string());
    return names;
}

bool answersToName(const View& view, const std::string& name)
{
    const auto names = ownNames(view);
    // Matching is exact: case and blanks must agree.
    return std::ranges::find(names, name) != names.end();
}

// Later subviews lie above earlier ones, and a view's subviews above the view.
std::shared_ptr<View> topmostMatching(const std::shared_ptr<View>& view, const std::function<bool(View&)>& matches)
{
    // Returning before the subviews is what makes a hidden parent hide all of them.
    if (!isShown(*view))
        return nullptr;
    const auto& subviews = view->subviews();
    // Reverse order tries the last subview, drawn above its siblings, first, and depth first, so a
    // match deep inside a later subview beats earlier siblings and the parent.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = topmostMatching(*it, matches))
            return found;
    }
    // The view itself is tested only when none of its descendants matched.
    return matches(*view) ? view : nullptr;
}

int segmentTitled(View& view, const std::string& title)
{
    auto* control = dynamic_cast<platform::SegmentedControl*>(&view);
    // A null control ends the loop at once, so any other view yields noSegment; with repeated
    // titles the first segment wins.
    for (int index = 0; control && index < control->numberOfSegments(); ++index) {
        if (control->titleForSegmentAtIndex(index) == title)
            return index;
    }
    return platform::SegmentedControl::noSegment;
}

std::vector<std::string> segmentTitles(const View& view)
{
    std::vector<std::string> titles;
    if (auto* control = dynamic_cast<const platform::SegmentedControl*>(&view)) {
        for (int index = 0; index < control->numberOfSegments(); ++index)
            titles.push_back(control->titleForSegmentAtIndex(index));
    }
    return titles;
}

// The texts of the page's links that the layout placed.
std::vector<std::string> linkTexts(const View& view)
{
    std::vector<std::string> texts;
    if (auto* web = dynamic_cast<const platform::WebView*>(&view)) {
        for (const auto& block : web->page().blocks) {
            // Only blocks that carry a link and whose text the layout gave a frame count.
            if (!block.link.empty() && web->frameOfLink(block.text))
                texts.push_back(block.text);
        }
    }
    return texts;
}

platform::Point centreInWindow(const View& view, const platform::Rect& rect)
{
    // rect is in the view's own coordinates; converting its middle to no view gives the window
    // point that findTapPoint returns.
    return view.convertPointToView({ rect.midX(), rect.midY() }, nullptr);
}

std::optional<platform::Point> segmentTapPoint(const std::shared_ptr<View>& window, const std::string& title)
{
    // segmentTitled returns an index only for a SegmentedControl, which is what makes the
    // static_pointer_cast below sound; it runs again there to get the index.
    auto control = topmostMatching(
        window, [&](View& view) { return segmentTitled(view, title) != platform::SegmentedControl::noSegment; });
    if (!control)
        return std::nullopt;
    const auto segment = std::static_pointer_cast<platform::SegmentedControl>(control)->rectForSegmentAtIndex(
        segmentTitled(*control, title));
    return centreInWindow(*control, segment);
}

// A link of a page on the screen is tapped where the layout put its text.
std::optional<platform::Point> linkTapPoint(const std::shared_ptr<View>& window, const std::string& text)
{
    auto page = topmostMatching(window, [&](View& view) {
        auto* web = dynamic_cast<platform::WebView*>(&view);
        return web && web->frameOfLink(text);
    });
    if (!page)
        return std::nullopt;
    auto& web = static_cast<platform::WebView&>(*page);
    // The link's frame is taken in the coordinates of the web view's scroll view, so the
    // conversion starts from there and not from the web view.
    return centreInWindow(*web.scrollView(), *web.frameOfLink(text));
}

std::optional<platform::Point> elementTapPoint(const std::shared_ptr<View>& window, const std::string& label)
{
    std::optional<platform::Point> point;
    // The view the walk returns is dropped; the lambda records the point of the first element with
    // that label in the topmost view that has one, and returning true ends the walk.
    topmostMatching(window, [&](View& view) {
        for (const auto& element : view.accessibilityElements()) {
            if (element.label == label) {
                point = centreInWindow(view, element.frame);
                return true;
            }
        }
        return false;
    });
    return point;
}

void collectNames(const View& view, ScreenNames::Kind kind, std::vector<std::string>& names)
{
    if (!isShown(view))
        return;
    // Linear search keeps the first occurrence, so the order of names is that of the tree walk.
    const auto add = [&](const std::vector<std::string>& more) {
        for (const auto& name : more) {
            if (std::ranges::find(names, name) == names.end())
                names.push_back(name);
        }
    };
    if (isOfKind(view, kind))
        add(ownNames(view));
    // Segment titles, link texts and element labels are never text fields or sliders, so they are
    // listed only for Anything.
    if (kind == ScreenNames::Kind::Anything) {
        add(segmentTitles(view));
        add(linkTexts(view));
        for (const auto& element : view.accessibilityElements())
            add({ element.label });
    }
    // Unlike the lookups, this walk puts a parent before its subviews and earlier subviews before
    // later ones.
    for (const auto& subview : view.subviews())
        collectNames(*subview, kind, names);
}

}

std::shared_ptr<View> ScreenNames::findView(const std::string& name, Kind kind)
{
    auto window = platform::Application::shared().keyWindow();
    if (!window)
        return nullptr;
    // Only the views' own names are searched, so a segment title or link text is not found here
    // even for Anything.
    return topmostMatching(window, [&](View& view) { return isOfKind(view, kind) && answersToName(view, name); });
}

std::optional<platform::Point> ScreenNames::findTapPoint(const std::string& name)
{
    auto window = platform::Application::shared().keyWindow();
    if (!window)
        return std::nullopt;
    // Own names are tried over the whole window first: a label "Done" beneath a segmented control
    // with a "Done" segment wins over the segment.
    if (auto view = findView(name))
        return centreInWindow(*view, view->bounds());
    if (auto segment = segmentTapPoint(window, name))
        return segment;
    if (auto link = linkTapPoint(window, name))
        return link;
    return elementTapPoint(window, name);
}

std::vector<std::string> ScreenNames::names(Kind kind)
{
    std::vector<std::string> names;
    if (auto window = platform::Application::shared().keyWindow())
        collectNames(*window, kind, names);
    // Quoting happens in place, after deduplication, so two names that differ only before quoting
    // stay distinct.
    std::ranges::transform(names, names.begin(), typed);
    return names;
}

std::string ScreenNames::typed(const std::string& name)
{
    // A word that starts with "#" would start a comment.
    const bool plain = !name.empty() && name.front() != '#' && name.find_first_of(" \t") == std::string::npos;
    // Examples: Save stays Save; Save all becomes "Save all"; #1 becomes "#1"; an empty name
    // becomes "". Only spaces and tabs count as blanks.
    return plain ? name : "\"" + name + "\"";
}
