#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/AnimatedValue.h"
#include "Platform/UI/Animation.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class View;

// The running property animations of the main thread's views, and the animations being set up.
//
// A view keeps two values per animated property: the model value, which its setter changes at
// once, and the presentation value, which the compositor draws. While an animation is open, a
// view tells the animator before each change where the property is on screen; when the animation
// is committed, each changed property moves from there to its new model value over the duration,
// after the delay, along the curve, on the run loop's clock. A new animation of a property that
// is still moving starts from where it is and cuts the old one short, as does removing the view
// from its superview; an animation that was cut reports finished = false. Each committed
// animation reports once, when its last property stops. Main thread only.
class Animator {
public:
    using Report = std::function<void(bool finished)>;

    static Animator& shared();
    static void reset();

    // Setting up: calls between begin and commit change the innermost open animation.
    void begin(std::string name);
    void setDuration(double seconds);
    void setDelay(double seconds);
    void setCurve(AnimationCurve curve);
    // Told once when the animation stops.
    void setOnStop(Report onStop);
    // The name given at begin, or empty outside an animation.
    std::string openName() const;
    void commit();
    bool isOpen() const { return !open_.empty(); }

    // Called by a view before it changes the property's model value.
    void propertyWillChange(const View& view, AnimatedProperty property);
    // Where the property is on screen, when it is moving; the model value is shown otherwise.
    std::optional<AnimatedValue> presentationValue(const View& view, AnimatedProperty property) const;
    // Cuts every animation of the view short, leaving its model values on screen.
    void removeAnimations(const View& view);
    bool hasRunningAnimations() const { return !running_.empty() || !transitions_.empty(); }

    // A transition under way: the picture the view showed before it, and how far along it is.
    struct TransitionState {
        Transition transition;
        std::optional<Image> before;
        double progress = 0.0;
    };
    void addTransition(View& view, const Transition& transition);
    // Values of another kind than the property's are refused: the animation ends at once, cut.
    void addKeyframes(const View& view, AnimatedProperty property, std::vector<AnimatedValue> values, double duration,
        AnimationCurve curve, Report onStop);
    std::optional<TransitionState> transition(const View& view) const;

private:
    struct Group;
    struct Change {
        std::weak_ptr<const View> view;
        AnimatedProperty property;
        AnimatedValue from;
    };
    // A view animation moves through its old and new values; a keyframe animation through more.
    struct Running {
        std::weak_ptr<const View> view;
        std::shared_ptr<Group> group;
        std::vector<AnimatedValue> values;
        Clock::TimePoint begin;
        double duration = 0.0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
    };
    using Key = std::pair<const View*, AnimatedProperty>;

    void start(const std::shared_ptr<Group>& group);
    void cut(std::map<Key, Running>::iterator entry);
    void finish(const std::shared_ptr<Group>& group);
    void report(const std::shared_ptr<Group>& group, double after);

    std::vector<std::shared_ptr<Group>> open_;
    std::map<Key, Running> running_;
    struct RunningTransition {
        std::weak_ptr<const View> view;
        Transition transition;
        std::optional<Image> before;
        Clock::TimePoint begin;
    };
    std::map<const View*, RunningTransition> transitions_;
    DelayedCalls ends_;
};

}
