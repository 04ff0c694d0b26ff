#include "Platform/UI/ViewController.h"

#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace platform {

ViewController::~ViewController()
{
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
}

std::shared_ptr<View> ViewController::view()
{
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
    if (view_ && view_->viewController_ == this)
        view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->viewController_ = this;
}

void ViewController::loadView()
{
    setView(View::create(Screen::mainScreen().applicationFrame()));
}

void ViewController::setTitle(std::string title)
{
    title_ = title;
    navigationItem_.title = std::move(title);
    titleDidChange();
    if (auto container = container_.lock())
        container->titleDidChange();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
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
    if (!controller || controller->presenting_.lock())
        return;
    auto presenter = outermostContainer()->topmostPresented();
    presenter->modal_ = controller;
    controller->presenting_ = presenter;

    Window::AppearanceScope scope;
    presenter->viewWillDisappear(animated);
    auto presentedView = controller->view();
    controller->viewWillAppear(animated);
    auto coveredView = presenter->view();
    if (auto superview = coveredView->superview()) {
        const auto& siblings = superview->subviews();
        presenter->coveredSuperview_ = superview;
        presenter->coveredIndex_ = static_cast<std::size_t>(
            std::find(siblings.begin(), siblings.end(), coveredView) - siblings.begin());
        presentedView->setFrame(Screen::mainScreen().applicationFrame());
        superview->addSubview(presentedView);
        coveredView->removeFromSuperview();
    }
    presenter->viewDidDisappear(animated);
    controller->viewDidAppear(animated);
}

void ViewController::dismissModalViewController(bool animated)
{
    auto owner = outermostContainer();
    if (!owner->modal_) {
        if (auto presenting = owner->presenting_.lock())
            presenting->dismissModalViewController(animated);
        return;
    }
    auto top = owner->topmostPresented();
    auto keepAlive = owner->modal_;

    Window::AppearanceScope scope;
    top->viewWillDisappear(animated);
    owner->viewWillAppear(animated);
    if (auto superview = owner->coveredSuperview_.lock())
        superview->insertSubviewAtIndex(owner->view(), owner->coveredIndex_);
    for (auto presented = owner->modal_; presented; presented = presented->modal_) {
        if (presented->view_)
            presented->view_->removeFromSuperview();
    }
    top->viewDidDisappear(animated);
    owner->viewDidAppear(animated);

    for (auto presented = owner->modal_; presented;) {
        auto next = presented->modal_;
        presented->presenting_.reset();
        presented->modal_.reset();
        presented = next;
    }
    owner->modal_.reset();
}

Responder* ViewController::nextResponder() const
{
    return view_ ? view_->superview().get() : nullptr;
}

}
