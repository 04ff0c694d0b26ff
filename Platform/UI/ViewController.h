#pragma once

#include "Platform/UI/InterfaceOrientation.h"
#include "Platform/UI/NavigationItem.h"
#include "Platform/UI/Responder.h"

#include <memory>
#include <string>

namespace platform {

class NavigationController;
class View;

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

// The controller of one screen. Its view is made on first use (loadView, then viewDidLoad); it is
// told when its view is about to come into view and has come into view, and the same for going
// out of view. Screens are presented modally over each other or pushed in a navigation
// controller; both retain the controllers they show.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(std::shared_ptr<View> view);

    // Makes the view; the default is an empty view filling the screen.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool /*animated*/) { }
    virtual void viewDidAppear(bool /*animated*/) { }
    virtual void viewWillDisappear(bool /*animated*/) { }
    virtual void viewDidDisappear(bool /*animated*/) { }

    // Turning with the handset: the screen on show is asked whether it follows the handset to an
    // orientation, and told before and after its view turns.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation /*orientation*/, double /*duration*/) { }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation /*from*/) { }
    InterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }
    // Every screen on show that follows the handset turns to the orientation (Window does this
    // when the handset turns).
    static void rotateScreensOnShowTo(InterfaceOrientation orientation);

    // Memory runs short: the default lets the view of a screen that is not in a window go, and
    // then tells viewDidUnload, so that the screen drops what points into it; the next use of
    // view() loads it again. An override calls this one. Every live screen is told when the
    // application receives a memory warning.
    virtual void didReceiveMemoryWarning();
    virtual void viewDidUnload() { }
    static void warnEveryScreenOfLowMemory();

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }

    // The navigation controller this screen is in, and the controller that contains or presented it.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<ViewController> parentViewController() const;

    // Shows the controller over this screen (or over the screen that contains this one), taking
    // its place in the window until it is dismissed. The presented screen and the will-appear and
    // will-disappear calls come at once; animated in a window, the new screen then moves in in its
    // transition style (see ModalSlide) and the covered one leaves the window, with the did-appear
    // and did-disappear calls, when it has (see ScreenSlides). Dismissing goes the same way back.
    void presentModalViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // Dismisses what this screen presented, with everything presented over it; on a presented
    // screen without one of its own, dismisses itself.
    void dismissModalViewController(bool animated);
    std::shared_ptr<ViewController> modalViewController() const { return modal_; }
    ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }

    Responder* nextResponder() const override;

protected:
    virtual void titleDidChange() { }

private:
    // Containers (navigation) show their children's views inside their own and pass the
    // appearance calls on.
    friend class NavigationController;
    void setContainer(const std::shared_ptr<ViewController>& container) { container_ = container; }
    void clearContainer() { container_.reset(); }

    std::shared_ptr<ViewController> outermostContainer();
    std::shared_ptr<ViewController> topmostPresented();

    std::shared_ptr<View> view_;
    std::string title_;
    NavigationItem navigationItem_;
    std::weak_ptr<ViewController> container_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<ViewController> modal_;
    // Where this screen's view was when something was presented over it, to put it back.
    std::weak_ptr<View> coveredSuperview_;
    std::size_t coveredIndex_ = 0;
    ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
    InterfaceOrientation interfaceOrientation_ = InterfaceOrientation::Portrait;
};

}
