/*
 * Keeps a registry of every live screen controller so that rotation and memory warnings reach all
 * of them, loads each controller's view on first use, and manages chains of modal presentation. A
 * presentation hangs off the outermost container's topmost presented screen through modal_ and
 * presenting_, and the covered view's superview and index are saved so that dismissal can put it
 * back. The will-appear and will-disappear calls come first; the did-calls follow once the covered
 * views have left, either at once or when ModalSlide ends. Rotation turns only the topmost screen
 * views, containers before the screens inside them.
 */
#include "Platform/UI/ViewController.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ModalSlide.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/StatusBar.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <numbers>

namespace platform {

namespace {

// Seconds each turn animates for, also passed to willRotateToInterfaceOrientation as its duration.
constexpr double rotationDuration = 0.3;

// Every live screen, for the calls the system makes to all of them. Main thread only.
std::vector<ViewController*>& liveScreens()
{
    // Never destroyed: screens that singletons keep are destroyed at exit, after this list would be.
    static auto* screens = new std::vector<ViewController*>;
    return *screens;
}

// Strong references keep each screen alive while its callbacks run, and iterating this copy stays
// valid if a callback makes or destroys controllers; a screen no shared_ptr owns has an empty
// weak_from_this and is skipped.
std::vector<std::shared_ptr<ViewController>> holdLiveScreens()
{
    std::vector<std::shared_ptr<ViewController>> held;
    for (auto* screen : liveScreens()) {
        if (auto owner = screen->weak_from_this().lock())
            held.push_back(std::move(owner));
    }
    return held;
}

bool isLandscape(InterfaceOrientation orientation)
{
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
}

// Radians the view turns from portrait; the return after the switch covers Portrait and any value
// outside the enumerators.
double turnFor(InterfaceOrientation orientation)
{
    switch (orientation) {
    case InterfaceOrientation::Portrait:
        break;
    case InterfaceOrientation::PortraitUpsideDown:
        return std::numbers::pi;
    case InterfaceOrientation::LandscapeRight:
        return std::numbers::pi / 2;
    case InterfaceOrientation::LandscapeLeft:
        return -std::numbers::pi / 2;
    }
    return 0.0;
}

// Where a presented screen goes: below an opaque status bar, or over the whole screen when the
// bar is hidden or lets the content show through.
Rect presentedFrame()
{
    auto& application = Application::shared();
    const Rect screen = Screen::mainScreen().applicationFrame();
    if (application.isStatusBarHidden() || application.statusBarStyle() == StatusBarStyle::BlackTranslucent)
        return screen;
    // Below an opaque bar the frame starts one bar height lower and is that much shorter: (x, y +
    // h, width, height − h).
    return { screen.minX(), screen.minY() + StatusBar::height, screen.width(), screen.height() - StatusBar::height };
}

int depth(const View& view)
{
    // A view with no superview is depth 0, its subview 1, and so on.
    int levels = 0;
    for (auto parent = view.superview(); parent; parent = parent->superview())
        ++levels;
    return levels;
}

// The outermost screen turns in the window; a container lays out the screens inside it.
void turnView(View& view, InterfaceOrientation orientation)
{
    auto parent = view.superview();
    // A view with no superview, or one nested deeper than directly under the root, is left alone.
    if (!parent || parent->superview())
        return;
    const Rect screen = parent->bounds();
    // In landscape the bounds swap the superview's sides, e.g. 320×480 becomes 480×320, and the
    // quarter turn makes them fill the 320×480 screen again.
    const Size size = isLandscape(orientation) ? Size { screen.height(), screen.width() } : screen.size;
    // Transform, bounds and centre change in one animation so that they move together, the view
    // pivoting about the middle of the screen.
    Animation::animate(rotationDuration, 0.0, [&] {
        view.setTransform(AffineTransform::rotation(turnFor(orientation)));
        view.setBounds({ 0, 0, size.width, size.height });
        view.setCenter({ screen.midX(), screen.midY() });
    });
}

}

ViewController::ViewController()
{
    liveScreens().push_back(this);
}

ViewController::~ViewController()
{
    // The view forgets this controller only if it still names it, since another controller's
    // setView may have claimed it since.
    std::erase(liveScreens(), this);
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
    // If an overriding loadView leaves the view null, an empty screen-sized view is set, so
    // viewDidLoad runs with a view in place.
    if (!view_) {
        loadView();
        if (!view_)
            setView(View::create(Screen::mainScreen().applicationFrame()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    // Same guard as the destructor: a view already taken by another controller keeps that one.
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->viewController_ = this;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    // By default a screen follows the handset only to portrait.
    return orientation == InterfaceOrientation::Portrait;
}

void ViewController::rotateScreensOnShowTo(InterfaceOrientation orientation)
{
    auto window = Application::shared().keyWindow();
    if (!window)
        return;
    auto screens = holdLiveScreens();
    std::erase_if(screens, [&](const auto& screen) {
        // Kept are screens whose loaded view is in the key window, that are not already in this
        // orientation, and that agree to turn.
        return !screen->view_ || screen->view_->window() != window || screen->interfaceOrientation_ == orientation
            || !screen->shouldAutorotateToInterfaceOrientation(orientation);
    });
    // Containers first, so that the screens inside fill them once turned.
    std::stable_sort(screens.begin(), screens.end(),
        [](const auto& a, const auto& b) { return depth(*a->view_) < depth(*b->view_); });
    // Every screen hears before anything turns, and after everything has.
    std::vector<InterfaceOrientation> from;
    // from keeps each screen's old orientation at the same index, for
    // didRotateFromInterfaceOrientation.
    for (const auto& screen : screens) {
        from.push_back(screen->interfaceOrientation_);
        screen->willRotateToInterfaceOrientation(orientation, rotationDuration);
    }
    for (const auto& screen : screens) {
        screen->interfaceOrientation_ = orientation;
        turnView(*screen->view_, orientation);
    }
    for (std::size_t index = 0; index < screens.size(); ++index)
        screens[index]->didRotateFromInterfaceOrientation(from[index]);
    // The status bar turns only if at least one screen did.
    if (!screens.empty())
        Application::shared().setStatusBarOrientation(orientation);
}

void ViewController::didReceiveMemoryWarning()
{
    // A view in a window is on show and is kept; a screen without a view has nothing to let go.
    if (!view_ || view_->window())
        return;
    // The view goes before viewDidUnload runs; the next view() reloads it through loadView and
    // viewDidLoad.
    setView(nullptr);
    viewDidUnload();
}

void ViewController::warnEveryScreenOfLowMemory()
{
    for (const auto& screen : holdLiveScreens())
        screen->didReceiveMemoryWarning();
}

void ViewController::loadView()
{
    setView(View::create(Screen::mainScreen().applicationFrame()));
}

void ViewController::setTitle(std::string title)
{
    // The title is copied to title_ and moved into the navigation item; a container still alive is
    // told as well.
    title_ = title;
    navigationItem_.title = std::move(title);
    titleDidChange();
    if (auto container = container_.lock())
        container->titleDidChange();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    // Walks up the containers, nearest first, and returns the first that is a navigation
    // controller.
    for (auto container = container_.lock(); container; container = container->container_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(container))
            return navigation;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::parentViewController() const
{
    if (auto container = container_.lock())
        return container;
    // A contained screen reports its container even if it is also presented; only an uncontained
    // one reports its presenter.
    return presenting_.lock();
}

std::shared_ptr<ViewController> ViewController::outermostContainer()
{
    auto outermost = shared_from_this();
    while (auto container = outermost->container_.lock())
        outermost = container;
    return outermost;
}

std::shared_ptr<ViewController> ViewController::topmostPresented()
{
    auto top = shared_from_this();
    while (top->modal_)
        top = top->modal_;
    return top;
}

void ViewController::presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    // Null is refused, and so is a controller whose presenter is still alive.
    if (!controller || controller->presenting_.lock())
        return;
    // A change under way ends first, so that every screen hears its calls in order.
    ScreenSlides::shared().finish();
    // From a screen inside a container, or one already covered, the new screen goes over the end
    // of the outermost container's chain.
    auto presenter = outermostContainer()->topmostPresented();
    presenter->modal_ = controller;
    controller->presenting_ = presenter;

    Window::AppearanceScope scope;
    presenter->viewWillDisappear(animated);
    // Loading here runs loadView and viewDidLoad before the presented screen hears viewWillAppear.
    auto presentedView = controller->view();
    controller->viewWillAppear(animated);
    auto coveredView = presenter->view();
    // Captures shared_ptrs so that presenter, controller and covered view outlive an animation;
    // the bool argument is ignored.
    auto ended = [presenter, controller, coveredView, animated](bool) {
        Window::AppearanceScope scope;
        coveredView->removeFromSuperview();
        presenter->viewDidDisappear(animated);
        controller->viewDidAppear(animated);
    };
    auto superview = coveredView->superview();
    // A covered view with no superview has nothing to slide over: the did-calls follow at once and
    // no place is saved.
    if (!superview)
        return ended(true);
    const auto& siblings = superview->subviews();
    presenter->coveredSuperview_ = superview;
    // The index among the siblings lets dismissal restore the covered view at the same depth; the
    // presented view is then added on top.
    presenter->coveredIndex_ = static_cast<std::size_t>(
        std::find(siblings.begin(), siblings.end(), coveredView) - siblings.begin());
    presentedView->setFrame(presentedFrame());
    superview->addSubview(presentedView);
    // Without animation, or outside a window, the covered view is removed at once.
    if (!animated || !superview->window())
        return ended(true);
    ModalSlide::run(
        controller->modalTransitionStyle(), ModalSlide::Way::In, *presentedView, *coveredView, std::move(ended));
}

void ViewController::dismissModalViewController(bool animated)
{
    // Dismissal works on the outermost container; with nothing presented over it, the call passes
    // to its presenter, so a presented screen dismisses itself.
    auto owner = outermostContainer();
    if (!owner->modal_) {
        if (auto presenting = owner->presenting_.lock())
            presenting->dismissModalViewController(animated);
        return;
    }
    ScreenSlides::shared().finish();
    auto top = owner->topmostPresented();
    std::vector<std::shared_ptr<ViewController>> presented;
    // The whole chain above the owner goes at once, not only its top.
    for (auto screen = owner->modal_; screen; screen = screen->modal_)
        presented.push_back(screen);

    Window::AppearanceScope scope;
    top->viewWillDisappear(animated);
    owner->viewWillAppear(animated);
    auto superview = owner->coveredSuperview_.lock();
    // The covered view returns to its saved place below the presented views, which stay until
    // ended removes them.
    if (superview)
        superview->insertSubviewAtIndex(owner->view(), owner->coveredIndex_);
    for (const auto& screen : presented) {
        screen->presenting_.reset();
        screen->modal_.reset();
    }
    owner->modal_.reset();

    auto ended = [owner, top, presented, animated](bool) {
        Window::AppearanceScope scope;
        for (const auto& screen : presented) {
            if (screen->view_)
                screen->view_->removeFromSuperview();
        }
        top->viewDidDisappear(animated);
        owner->viewDidAppear(animated);
    };
    // Slides only when animated in a window with the top view beside the restored one; otherwise
    // ended runs at once.
    const bool slides = animated && superview && superview->window() && top->view_
        && top->view_->superview() == superview;
    if (!slides)
        return ended(true);
    ModalSlide::run(top->modalTransitionStyle(), ModalSlide::Way::Out, *top->view_, *owner->view(), std::move(ended));
}

Responder* ViewController::nextResponder() const
{
    // The chain continues to the view's superview; with no view loaded, it ends here.
    return view_ ? view_->superview().get() : nullptr;
}

}
