/*
 * Keeps a stack of groups being set up and a map of running property animations keyed by view
 * address and property. Views call propertyWillChange before each change, which records where the
 * property was on screen. commit pops the innermost group, and start turns its changes into
 * Running entries that presentationValue samples against the clock. Each group ends either through
 * a finish scheduled on DelayedCalls at delay plus duration, or through cut when a newer animation
 * or a removal takes a property away; the reported flag lets a group report only once. Transitions
 * are kept apart, one per view, each with a copy of the last shown screen.
 */
#include "Platform/UI/Animator.h"

#include "Platform/Foundation/Singletons.h"
#include "Platform/UI/Display.h"
#include "Platform/UI/View.h"

#include <algorithm>

namespace platform {

// The defaults apply when the open animation sets nothing. running counts the properties still
// moving, cut records that any was taken away early, and reported keeps the stop report to one.
struct Animator::Group {
    std::string name;
    double duration = 0.2;
    double delay = 0.0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::vector<Change> changes;
    Report report;
    int running = 0;
    bool cut = false;
    bool reported = false;
};

namespace {

Animator* instance = nullptr;

// The part of the last shown screen under `rect` (in points), as a picture of the rect's size.
std::optional<Image> shownUnder(const Rect& rect)
{
    auto frame = Display::shared().lastFrame();
    if (!frame)
        return std::nullopt;
    const double scale = frame->scale();
    const PixelBuffer& screen = frame->pixels();
    // Points become pixels by the frame's scale, are made whole, and are clamped to the screen.
    // For example, a 10,20 30x40 rect at scale 2 reads pixels 20,40 60x80.
    const Rect pixels = Rect { rect.minX() * scale, rect.minY() * scale, rect.width() * scale, rect.height() * scale }
                            .integral()
                            .intersection({ 0, 0, double(screen.width()), double(screen.height()) });
    const int width = static_cast<int>(pixels.width());
    const int height = static_cast<int>(pixels.height());
    if (width <= 0 || height <= 0)
        return std::nullopt;
    auto copy = PixelBuffer::allocate(width, height, screen.format());
    if (!copy)
        return std::nullopt;
    const int left = static_cast<int>(pixels.minX());
    for (int y = 0; y < height; ++y) {
        // Each pixel is taken as 4 bytes, so every row is copied from its left pixel for width * 4
        // bytes.
        const std::uint8_t* from = screen.row(static_cast<int>(pixels.minY()) + y) + left * 4;
        std::copy(from, from + width * 4, copy->row(y));
    }
    return Image(std::move(copy), scale);
}

}

Animator& Animator::shared()
{
    // Registers reset with Singletons once. The instance itself is made lazily, and made again
    // after each reset.
    static const bool registered = [] {
        Singletons::registerReset(&Animator::reset);
        return true;
    }();
    (void)registered;
    if (!instance)
        instance = new Animator();
    return *instance;
}

void Animator::reset()
{
    delete instance;
    instance = nullptr;
}

void Animator::begin(std::string name)
{
    auto group = std::make_shared<Group>();
    group->name = std::move(name);
    open_.push_back(std::move(group));
}

void Animator::setDuration(double seconds)
{
    if (isOpen())
        open_.back()->duration = seconds;
}

void Animator::setDelay(double seconds)
{
    if (isOpen())
        open_.back()->delay = seconds;
}

void Animator::setCurve(AnimationCurve curve)
{
    if (isOpen())
        open_.back()->curve = curve;
}

std::string Animator::openName() const
{
    return isOpen() ? open_.back()->name : std::string();
}

void Animator::setOnStop(Report onStop)
{
    if (isOpen())
        open_.back()->report = std::move(onStop);
}

void Animator::commit()
{
    if (!isOpen())
        return;
    auto group = std::move(open_.back());
    open_.pop_back();
    start(group);
    const double end = group->delay + group->duration;
    // A group with nothing moving (unchanged values, a zero duration or views that are gone) still
    // reports after delay plus duration. It reports finished unless start cut something.
    if (group->running == 0) {
        report(group, end);
        return;
    }
    // All properties of a group share one begin and one duration, so a single scheduled finish
    // ends them together.
    ends_.after(end, [this, group] { finish(group); });
    Display::shared().setNeedsPresent();
}

void Animator::propertyWillChange(const View& view, AnimatedProperty property)
{
    if (!isOpen())
        return;
    auto& changes = open_.back()->changes;
    // Only the first change of a property per group is kept, so setting it twice moves from where
    // it was before the first set.
    for (const auto& change : changes) {
        if (change.property == property && change.view.lock().get() == &view)
            return;
    }
    auto owner = view.weak_from_this();
    if (owner.expired())
        return; // a view nobody holds through shared_ptr is never on screen
    // The start value is the view's presentation value, so a property still moving starts from
    // where it is on screen.
    changes.push_back({ std::move(owner), property, view.presentationValue(property) });
}

void Animator::start(const std::shared_ptr<Group>& group)
{
    const auto begin = Clock::now() + Clock::duration(group->delay);
    for (auto& change : group->changes) {
        auto view = change.view.lock();
        if (!view)
            continue;
        const Key key { view.get(), change.property };
        const auto previous = running_.find(key);
        AnimatedValue to = view->modelValue(change.property);
        // A running property is cut and replaced even when from equals the new value, and its old
        // group may report finished = false. An idle property whose value is unchanged is skipped.
        if (previous != running_.end())
            cut(previous);
        else if (change.from == to)
            continue;
        // A zero or negative duration still cuts the old animation, so the model value shows at
        // once.
        if (group->duration <= 0)
            continue;
        running_[key] = { change.view, group, { std::move(change.from), std::move(to) }, begin, group->duration,
            group->curve };
        ++group->running;
    }
    group->changes.clear();
}

std::optional<AnimatedValue> Animator::presentationValue(const View& view, AnimatedProperty property) const
{
    const auto found = running_.find({ &view, property });
    // The weak pointer check stops a new view at a dead view's address from picking up the dead
    // view's entry.
    if (found == running_.end() || found->second.view.lock().get() != &view)
        return std::nullopt;
    const Running& animation = found->second;
    const double elapsed = Clock::seconds(Clock::now() - animation.begin);
    if (elapsed >= animation.duration)
        return std::nullopt;
    const double progress = curveProgress(animation.curve, std::max(0.0, elapsed) / animation.duration);
    // Each Running entry holds at least two values, since start stores two and addKeyframes
    // refuses fewer. With 3 values and progress 0.75, position is 1.5: segment 1, halfway from
    // values[1] to values[2]. At progress 1, the min keeps segment 1, at its end.
    const auto segments = animation.values.size() - 1;
    const double position = progress * static_cast<double>(segments);
    const auto segment = std::min(static_cast<std::size_t>(position), segments - 1);
    return interpolate(
        animation.values[segment], animation.values[segment + 1], position - static_cast<double>(segment));
}

void Animator::removeAnimations(const View& view)
{
    // Keys sort by view address and then by property, and Center is the first property, so
    // lower_bound lands on the view's first entry. The post-increment moves on before cut erases
    // the entry.
    for (auto entry = running_.lower_bound({ &view, AnimatedProperty::Center });
         entry != running_.end() && entry->first.first == &view;)
        cut(entry++);
}

void Animator::cut(std::map<Key, Running>::iterator entry)
{
    auto group = entry->second.group;
    running_.erase(entry);
    group->cut = true;
    // The group's scheduled finish still fires later, but finds the group already reported.
    if (--group->running == 0)
        report(group, 0.0);
}

void Animator::finish(const std::shared_ptr<Group>& group)
{
    // Clears any remaining properties of the group and asks for a present, so the model values
    // show.
    std::erase_if(running_, [&](const auto& entry) { return entry.second.group == group; });
    group->running = 0;
    Display::shared().setNeedsPresent();
    if (group->reported)
        return;
    group->reported = true;
    if (group->report)
        group->report(!group->cut);
}

void Animator::report(const std::shared_ptr<Group>& group, double after)
{
    if (group->reported)
        return;
    group->reported = true;
    // Reported on a later turn, so that a setter cutting an animation short is never re-entered.
    ends_.after(after, [group] {
        if (group->report)
            group->report(!group->cut);
    });
}

void Animator::addTransition(View& view, const Transition& transition)
{
    auto owner = view.weak_from_this();
    if (owner.expired() || transition.duration <= 0)
        return;
    const Rect onScreen = view.convertRectToView(view.bounds(), nullptr);
    // A new transition on the same view replaces the old one. before is nullopt when no frame has
    // been shown yet or when the rect lies off the screen.
    transitions_[&view] = { std::move(owner), transition, shownUnder(onScreen), Clock::now() };
    // The captured begin lets an older transition's expiry leave a newer one on the same view in
    // place.
    ends_.after(transition.duration, [this, target = &view, begin = transitions_[&view].begin] {
        const auto found = transitions_.find(target);
        if (found != transitions_.end() && found->second.begin == begin)
            transitions_.erase(found);
        Display::shared().setNeedsPresent();
    });
    Display::shared().setNeedsPresent();
}

std::optional<Animator::TransitionState> Animator::transition(const View& view) const
{
    const auto found = transitions_.find(&view);
    if (found == transitions_.end() || found->second.view.lock().get() != &view)
        return std::nullopt;
    const auto& running = found->second;
    const double elapsed = Clock::seconds(Clock::now() - running.begin);
    if (elapsed >= running.transition.duration)
        return std::nullopt;
    return TransitionState { running.transition, running.before,
        curveProgress(running.transition.curve, elapsed / running.transition.duration) };
}

void Animator::addKeyframes(const View& view, AnimatedProperty property, std::vector<AnimatedValue> values,
    double duration, AnimationCurve curve, Report onStop)
{
    auto group = std::make_shared<Group>();
    group->duration = duration;
    group->curve = curve;
    group->report = std::move(onStop);
    auto owner = view.weak_from_this();
    const auto kind = view.modelValue(property).index();
    const bool sameKind = std::ranges::all_of(values, [kind](const auto& value) { return value.index() == kind; });
    // An empty list passes all_of but fails the size check. A refused list reports finished =
    // false and leaves any animation already running on the property alone.
    if (!sameKind || values.size() < 2) {
        group->cut = true;
        report(group, 0.0);
        return;
    }
    const Key key { &view, property };
    if (const auto previous = running_.find(key); previous != running_.end())
        cut(previous);
    // A view not held through shared_ptr, or a zero duration, reports finished = true, after any
    // running animation was cut.
    if (owner.expired() || duration <= 0) {
        report(group, 0.0);
        return;
    }
    // Keyframes start now, with no delay. The model value stays untouched, so it shows again once
    // finish removes the entry.
    running_[key] = { std::move(owner), group, std::move(values), Clock::now(), duration, curve };
    group->running = 1;
    ends_.after(duration, [this, group] { finish(group); });
    Display::shared().setNeedsPresent();
}

}
