#pragma once

#include "Platform/UI/ViewController.h"

#include <vector>

namespace platform {

class NavigationBar;

// A stack of screens with a bar on top showing the top screen's title and buttons (and a back
// button to the one below it). Pushing and popping tell the screens they appear and disappear
// when the navigation controller itself is in view; the change is complete when the call returns.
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
    void layoutContent();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool navigationBarHidden_ = false;
    bool inView_ = false;
};

}
