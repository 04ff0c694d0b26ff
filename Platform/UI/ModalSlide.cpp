#include "Platform/UI/ModalSlide.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/View.h"

namespace platform {

namespace {

// Edge-on: a scale of zero would lose the transform's other parts on the way back.
constexpr double edgeOn = 0.001;

}

void ModalSlide::run(ModalTransitionStyle style, Way way, View& presented, View& covered, ScreenSlides::Ended ended)
{
    switch (style) {
    case ModalTransitionStyle::FlipHorizontal:
        return flip(way, presented, covered, std::move(ended));
    case ModalTransitionStyle::CrossDissolve:
        return dissolve(way, presented, std::move(ended));
    case ModalTransitionStyle::CoverVertical:
    case ModalTransitionStyle::PartialCurl:
        break;
    }
    cover(way, presented, std::move(ended));
}

void ModalSlide::cover(Way way, View& presented, ScreenSlides::Ended ended)
{
    const Rect resting = presented.frame();
    auto superview = presented.superview();
    const double drop = (superview ? superview->bounds().maxY() : resting.maxY()) - resting.minY();
    if (way == Way::In)
        presented.setFrame(resting.offsetBy(0, drop));
    ScreenSlides::shared().run(
        coverDuration, [&] { presented.setFrame(way == Way::In ? resting : resting.offsetBy(0, drop)); },
        std::move(ended));
}

// The view going away turns edge-on in the first half and the one coming turns back out of it
// in the second; the one going keeps edge-on until the end takes it out.
void ModalSlide::flip(Way way, View& presented, View& covered, ScreenSlides::Ended ended)
{
    View& going = way == Way::In ? covered : presented;
    View& coming = way == Way::In ? presented : covered;
    const AffineTransform goingModel = going.transform();
    const AffineTransform comingModel = coming.transform();
    const AffineTransform goingEdge = AffineTransform::scaling(edgeOn, 1).concat(goingModel);
    const AffineTransform comingEdge = AffineTransform::scaling(edgeOn, 1).concat(comingModel);
    ScreenSlides::shared().run(
        flipDuration,
        [&] {
            Animation::addKeyframes(coming, AnimatedProperty::Transform, { comingEdge, comingEdge, comingModel },
                flipDuration, AnimationCurve::Linear);
            // Longer than the flip, so that its own look never shows again before the end takes it out.
            Animation::addKeyframes(going, AnimatedProperty::Transform, { goingModel, goingEdge, goingEdge, goingEdge },
                flipDuration * 1.5, AnimationCurve::Linear);
        },
        std::move(ended));
}

void ModalSlide::dissolve(Way way, View& presented, ScreenSlides::Ended ended)
{
    const double alpha = presented.alpha();
    const std::vector<AnimatedValue> values = way == Way::In ? std::vector<AnimatedValue> { 0.0, alpha }
                                                             : std::vector<AnimatedValue> { alpha, 0.0, 0.0 };
    const double duration = way == Way::In ? dissolveDuration : dissolveDuration * 2;
    ScreenSlides::shared().run(
        dissolveDuration,
        [&] {
            Animation::addKeyframes(presented, AnimatedProperty::Alpha, values, duration, AnimationCurve::EaseInOut);
        },
        std::move(ended));
}

}
