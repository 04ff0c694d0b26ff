#pragma once

#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/ViewController.h"

namespace platform {

class View;

// How a presented screen comes in over the screen it covers, and goes again, in its transition
// style: covering slides it up from the bottom edge (and down again), flipping turns the covered
// screen edge-on and the presented one back out of it, dissolving fades it in (and out). Both
// views are in the tree while it runs; `ended` takes the covered (or dismissed) one out.
class ModalSlide {
public:
    enum class Way { In, Out };

    static constexpr double coverDuration = 0.3;
    static constexpr double flipDuration = 0.6;
    static constexpr double dissolveDuration = 0.3;

    static void run(ModalTransitionStyle style, Way way, View& presented, View& covered, ScreenSlides::Ended ended);

private:
    static void cover(Way way, View& presented, ScreenSlides::Ended ended);
    static void flip(Way way, View& presented, View& covered, ScreenSlides::Ended ended);
    static void dissolve(Way way, View& presented, ScreenSlides::Ended ended);
};

}
