/*
 * Keeps a stack of screens in a container view under a navigation bar. changeTop does the work of
 * every push and pop: it finishes any change under way, trims the stack, sends the will-appear and
 * will-disappear calls at once, and leaves the did-calls and the release of removed screens to an
 * `ended` closure. That closure runs when the slide ends, or straight away when there is no slide.
 * Views that leave the top are tracked weakly in leftScreens_, and dropLeftScreens takes them out
 * of the container. contentFrame places the top screen's view, and StackView refits it whenever
 * the container lays out.
 */
#include "Platform/UI/NavigationController.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// As long as the handset takes to slide one screen in over another.
constexpr double slideDuration = 0.35;

// Below the bar, or under it when it is hidden or lets the screen show through.
Rect contentFrame(const Rect& bounds, const NavigationBar& bar, bool barHidden)
{
    // With an opaque 44-tall bar and bounds of 320×460 this gives {0, 44, 320, 416}; with the bar
    // hidden it gives {0, 0, 320, 460}.
    const double top = barHidden || bar.isTranslucent() ? 0.0 : bar.bounds().size.height;
    return { 0, top, bounds.size.width, bounds.size.height - top };
}

// The stack's own view: a new size (the status bar coming, a turn) lays the bar and the screen on
// top out again.
class StackView : public View {
public:
    StackView(const Rect& frame, std::function<void()> relayout)
        : View(frame)
        , relayout_(std::move(relayout))
    {
    }
    // Each layout pass of the container calls back into the controller to refit the top screen.
    void layoutSubviews() override { relayout_(); }

private:
    std::function<void()> relayout_;
};

}

std::shared_ptr<NavigationController> NavigationController::create(const std::shared_ptr<ViewController>& root)
{
    auto navigation = std::make_shared<NavigationController>();
    if (root) {
        // A null root leaves the stack empty, so topViewController returns null until a push.
        root->setContainer(navigation);
        navigation->stack_.push_back(root);
    }
    return navigation;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    if (auto modal = modalViewController())
        return modal;
    return topViewController();
}

NavigationBar& NavigationController::navigationBar()
{
    // Loading the view is what creates bar_, so it must happen before bar_ is dereferenced.
    view();
    return *bar_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    navigationBarHidden_ = hidden;
    // Before the view loads, only the flag is stored; loadView's layoutContent applies it later.
    // The animated argument is ignored.
    if (isViewLoaded())
        layoutContent();
}

void NavigationController::loadView()
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    // A weak capture, so the container does not keep its controller alive. This resizes the top
    // view only when both views are already loaded, and never loads one.
    auto container = std::make_shared<StackView>(Screen::mainScreen().applicationFrame(), [weak] {
        auto self = std::static_pointer_cast<NavigationController>(weak.lock());
        auto top = self && self->isViewLoaded() ? self->topViewController() : nullptr;
        if (top && top->isViewLoaded())
            top->view()->setFrame(contentFrame(self->view()->bounds(), *self->bar_, self->navigationBarHidden_));
    });
    bar_ = NavigationBar::create();
    bar_->setBackAction([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
            self->popViewController(true);
    });
    container->addSubview(bar_);
    setView(container);
    // Loads the top screen's view and places it under the bar.
    layoutContent();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    // A null controller, or one already anywhere in the stack, is ignored, so a screen never
    // appears in the stack twice.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
        return;
    changeTop(stack_.size(), controller, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated)
{
    // The root is never popped.
    if (stack_.size() < 2)
        return nullptr;
    auto popped = stack_.back();
    changeTop(stack_.size() - 1, nullptr, animated);
    return popped;
}

void NavigationController::popToRootViewController(bool animated)
{
    if (stack_.size() > 1)
        changeTop(1, nullptr, animated);
}

void NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    auto found = std::find(stack_.begin(), stack_.end(), controller);
    // Nothing happens when the controller is missing or is already the top. For [A, B, C, D],
    // popping to B keeps 2 entries and leaves [A, B].
    if (found != stack_.end() && found + 1 != stack_.end())
        changeTop(static_cast<std::size_t>(found - stack_.begin()) + 1, nullptr, animated);
}

void NavigationController::changeTop(std::size_t keep, const std::shared_ptr<ViewController>& pushed, bool animated)
{
    // A change under way ends first, so that every screen hears its calls in order.
    ScreenSlides::shared().finish();
    auto leaving = topViewController();
    // For a pop from [A, B, C], keep is 2 and removed is [C]. Removed screens stay linked to this
    // container until `ended` clears them, after their did-calls.
    std::vector<std::shared_ptr<ViewController>> removed(
        stack_.begin() + static_cast<std::ptrdiff_t>(keep), stack_.end());
    stack_.resize(keep);
    if (pushed) {
        pushed->setContainer(std::static_pointer_cast<ViewController>(shared_from_this()));
        stack_.push_back(pushed);
    }
    auto arriving = topViewController();
    // The calls are sent only while this controller is in view (inView_) and the top actually
    // changes.
    const bool tell = inView_ && leaving != arriving;

    if (tell && leaving)
        leaving->viewWillDisappear(animated);
    // The arriving view is loaded before viewWillAppear, so that the screen already has its view
    // when told it will appear.
    if (isViewLoaded() && arriving)
        arriving->view();
    if (tell && arriving)
        arriving->viewWillAppear(animated);

    // Holds the controller and both screens strongly until the change ends.
    auto ended = [self = std::static_pointer_cast<NavigationController>(shared_from_this()), leaving, arriving,
                     removed = std::move(removed), tell, animated](bool stopped) {
        if (stopped)
            self->dropLeftScreens();
        if (tell && leaving)
            leaving->viewDidDisappear(animated);
        if (tell && arriving)
            arriving->viewDidAppear(animated);
        for (const auto& controller : removed)
            controller->clearContainer();
    };
    // Recorded before the slide so that dropLeftScreens can take the view out afterwards.
    if (leaving && leaving->isViewLoaded())
        leftScreens_.push_back(leaving->view());
    // Any case that does not slide lays out at once and runs `ended` synchronously, so the
    // did-calls arrive before this call returns.
    const bool slides = animated && tell && arriving && isViewLoaded() && view()->window();
    if (slides) {
        slide(leaving ? leaving->view() : nullptr, arriving->view(), pushed ? 1.0 : -1.0, std::move(ended));
        return;
    }
    if (isViewLoaded())
        layoutContent();
    ended(true);
}

void NavigationController::slide(const std::shared_ptr<View>& leaving, const std::shared_ptr<View>& arriving,
    double direction, ScreenSlides::Ended ended)
{
    auto container = view();
    const double width = container->bounds().width();
    const Rect target = contentFrame(container->bounds(), *bar_, navigationBarHidden_);
    // The bar's change of items slides in the same direction as the screens.
    Animation::addTransition(*bar_,
        { Transition::Type::Push, direction > 0 ? Transition::Subtype::FromRight : Transition::Subtype::FromLeft,
            slideDuration, AnimationCurve::EaseInOut });
    bar_->setHidden(navigationBarHidden_);
    bar_->showItems(stack_);
    // A new view starts one width off to the side: at x 320 on a push in a 320-wide container, at
    // −320 on a pop. A view already in the container keeps its frame.
    if (arriving->superview() != container) {
        arriving->setFrame(target.offsetBy(direction * width, 0));
        container->insertSubviewBelowSubview(arriving, bar_);
    }
    ScreenSlides::shared().run(
        slideDuration,
        [&] {
            arriving->setFrame(target);
            // The leaving view moves one width the opposite way, ending just off screen.
            if (leaving)
                leaving->setCenter({ leaving->center().x - direction * width, leaving->center().y });
        },
        std::move(ended));
}

void NavigationController::dropLeftScreens()
{
    auto top = topViewController();
    auto shown = top && top->isViewLoaded() ? top->view() : nullptr;
    // Exchanging empties the list, so each view is handled once. The current top's view stays even
    // if it is listed, as when a screen leaves and comes back, and only views still in this
    // container are removed.
    for (const auto& weak : std::exchange(leftScreens_, {})) {
        auto left = weak.lock();
        if (left && left != shown && isViewLoaded() && left->superview() == view())
            left->removeFromSuperview();
    }
}

void NavigationController::layoutContent()
{
    auto container = view();
    // Loads the top view if needed and inserts it below the bar, so the bar stays in front. Other
    // views in the container are left where they are.
    bar_->setHidden(navigationBarHidden_);
    bar_->showItems(stack_);
    if (auto top = topViewController()) {
        auto content = top->view();
        content->setFrame(contentFrame(container->bounds(), *bar_, navigationBarHidden_));
        if (content->superview() != container)
            container->insertSubviewBelowSubview(content, bar_);
    }
}

void NavigationController::titleDidChange()
{
    // Before the view loads there is no bar to update.
    if (isViewLoaded())
        bar_->showItems(stack_);
}

void NavigationController::viewWillAppear(bool animated)
{
    layoutContent();
    if (auto top = topViewController())
        top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    // changeTop sends appearance calls to the screens only while this is set.
    inView_ = true;
    if (auto top = topViewController())
        top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (auto top = topViewController())
        top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    inView_ = false;
    if (auto top = topViewController())
        top->viewDidDisappear(animated);
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    auto top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void NavigationController::didRotateFromInterfaceOrientation(InterfaceOrientation)
{
    // The bar keeps its origin and height and takes the new width.
    Rect bar = bar_->frame();
    bar.size.width = view()->bounds().width();
    bar_->setFrame(bar);
    layoutContent();
}

}
