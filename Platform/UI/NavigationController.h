#pragma once

#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/ViewController.h"

#include <vector>

namespace platform {

class NavigationBar;

// A stack of screens with a bar on top showing the top screen's title and buttons (and a back
// button to the one below it). Pushing and popping tell the screens they appear and disappear
// when the navigation controller itself is in view. The stack and the bar's items change when the
// call returns; an animated change in a window slides the new top in from the right (back in from
// the left on a pop) while the old one moves out, and the old one leaves the view tree and the
// did-appear and did-disappear calls come when the slide ends (see ScreenSlides).
class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> create(const std::shared_ptr<ViewController>& root);

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The popped screen, or none when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    void popToRootViewController(bool animated);
    void popToViewController(const std::shared_ptr<ViewController>& controller, bool animated);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const;
    // The top screen, or what is presented over the navigation controller.
    std::shared_ptr<ViewController> visibleViewController() const;

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The screen on top decides whether the stack turns with the handset.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;
    // The bar and the screen on top take the turned width.
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override;

protected:
    void titleDidChange() override;

private:
    // Replaces the top screens down to `keep` entries with `pushed` (if any) on top.
    void changeTop(std::size_t keep, const std::shared_ptr<ViewController>& pushed, bool animated);
    // Moves the arriving view in from the side `direction` points to (1: right, -1: left) and the
    // leaving one out to the other, the bar's items following.
    void slide(const std::shared_ptr<View>& leaving, const std::shared_ptr<View>& arriving, double direction,
        ScreenSlides::Ended ended);
    // The views of screens that left the top and are still in the container, once they are off it.
    void dropLeftScreens();
    void layoutContent();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::vector<std::weak_ptr<View>> leftScreens_;
    bool navigationBarHidden_ = false;
    bool inView_ = false;
};

}
