#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"

#include "UIFixture.h"

#include <cmath>

using namespace platform;

namespace {

// Writes every call it gets into a shared journal, prefixed with its name.
class Screen : public ViewController {
public:
    Screen(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name))
        , journal_(journal)
    {
        setTitle(name_);
    }

    void loadView() override
    {
        journal_.push_back(name_ + " load");
        ViewController::loadView();
    }
    void viewDidLoad() override { journal_.push_back(name_ + " didLoad"); }
    void viewWillAppear(bool) override { journal_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { journal_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { journal_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { journal_.push_back(name_ + " didDisappear"); }
    void viewDidUnload() override { journal_.push_back(name_ + " didUnload"); }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override
    {
        return turns || orientation == InterfaceOrientation::Portrait;
    }
    void willRotateToInterfaceOrientation(InterfaceOrientation to, double) override
    {
        journal_.push_back(name_ + " willRotate " + std::to_string(static_cast<int>(to)));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override
    {
        const Size size = view()->bounds().size;
        journal_.push_back(name_ + " didRotate from " + std::to_string(static_cast<int>(from)) + " "
            + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }

    bool turns = false;

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

class ViewControllerTest : public UIFixture {
protected:
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, journal); }
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

TEST_F(ViewControllerTest, TheViewLoadsOnceOnFirstUseAndAppearsInTheWindow)
{
    auto root = screen("root");
    EXPECT_FALSE(root->isViewLoaded());
    window->addSubview(root->view());
    root->view();
    EXPECT_EQ(take(), (Lines { "root load", "root didLoad", "root willAppear", "root didAppear" }));
    root->view()->removeFromSuperview();
    EXPECT_EQ(take(), (Lines { "root willDisappear", "root didDisappear" }));
}

TEST_F(ViewControllerTest, PresentingCoversTheScreenAndDismissingPutsItBack)
{
    auto root = screen("root");
    window->addSubview(root->view());
    take();
    auto modal = screen("modal");
    root->presentModalViewController(modal, true);
    EXPECT_EQ(take(),
        (Lines { "root willDisappear", "modal load", "modal didLoad", "modal willAppear", "root didDisappear",
            "modal didAppear" }));
    EXPECT_EQ(root->modalViewController(), modal);
    EXPECT_EQ(modal->parentViewController(), root);
    EXPECT_EQ(window->subviews().back(), modal->view());
    EXPECT_EQ(root->view()->superview(), nullptr);

    modal->dismissModalViewController(true); // a presented screen dismisses itself
    EXPECT_EQ(take(), (Lines { "modal willDisappear", "root willAppear", "modal didDisappear", "root didAppear" }));
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(root->view()->superview(), window);
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, DismissingFromTheRootClosesEveryScreenPresentedOverIt)
{
    auto root = screen("root");
    window->addSubview(root->view());
    auto first = screen("first");
    auto second = screen("second");
    root->presentModalViewController(first, false);
    first->presentModalViewController(second, false);
    take();

    root->dismissModalViewController(true);
    EXPECT_EQ(take(), (Lines { "second willDisappear", "root willAppear", "second didDisappear", "root didAppear" }));
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { root->view() }));
    EXPECT_EQ(first->modalViewController(), nullptr);
}

TEST_F(ViewControllerTest, NavigationPushesAndPopsWithTheBarShowingTheTop)
{
    auto root = screen("root");
    auto navigation = NavigationController::create(root);
    auto base = screen("base");
    window->addSubview(base->view());
    base->presentModalViewController(navigation, true);
    EXPECT_EQ(root->navigationController(), navigation);
    take();

    auto detail = screen("detail");
    navigation->pushViewController(detail, true);
    EXPECT_EQ(take(),
        (Lines { "root willDisappear", "detail load", "detail didLoad", "detail willAppear", "root didDisappear",
            "detail didAppear" }));
    EXPECT_EQ(navigation->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), navigation);
    EXPECT_TRUE(detail->view()->isDescendantOfView(window.get()));
    EXPECT_FALSE(root->view()->isDescendantOfView(window.get()));

    // The back button is titled after the screen below and pops.
    auto back = navigation->navigationBar().backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "root");
    const Point centre = back->convertPointToView({ back->bounds().midX(), back->bounds().midY() }, nullptr);
    window->tap(centre);
    EXPECT_EQ(take(), (Lines { "detail willDisappear", "root willAppear", "detail didDisappear", "root didAppear" }));
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { root }));
    EXPECT_EQ(detail->navigationController(), nullptr);
    EXPECT_EQ(navigation->popViewController(true), nullptr); // the root stays
}

TEST_F(ViewControllerTest, AScreenInsideANavigationPresentsForTheWholeNavigation)
{
    auto base = screen("base");
    window->addSubview(base->view());
    auto root = screen("root");
    auto navigation = NavigationController::create(root);
    base->presentModalViewController(navigation, false);
    auto share = screen("share");
    root->presentModalViewController(share, false);
    EXPECT_EQ(navigation->modalViewController(), share);
    EXPECT_EQ(navigation->visibleViewController(), share);
    take();
    share->dismissModalViewController(false);
    EXPECT_EQ(take(), (Lines { "share willDisappear", "root willAppear", "share didDisappear", "root didAppear" }));
}

TEST_F(ViewControllerTest, OnlyScreensOnShowThatFollowTheHandsetTurnAndTheyAreToldAroundIt)
{
    auto slide = screen("slide");
    slide->turns = true;
    auto navigation = NavigationController::create(slide);
    auto fixed = screen("fixed");
    window->addSubview(navigation->view());
    fixed->view();
    take();

    ViewController::rotateScreensOnShowTo(InterfaceOrientation::LandscapeRight);
    // Under the stack's bar, which takes the turned width too.
    EXPECT_EQ(take(), (Lines { "slide willRotate 3", "slide didRotate from 1 480x276" }));
    EXPECT_EQ(navigation->navigationBar().bounds().width(), 480);
    EXPECT_EQ(slide->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(fixed->interfaceOrientation(), InterfaceOrientation::Portrait) << "not on show";
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    // The turn is seen: the stack's view is on its side half way and upright across at the end.
    runFor(0.15);
    const auto turning = navigation->view()->presentationTransform();
    EXPECT_NEAR(std::atan2(turning.b, turning.a), 3.14159265358979 / 4, 0.01);
    runFor(0.2);
    const Rect turned = navigation->view()->frame();
    EXPECT_NEAR(turned.minX(), 0, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.width(), 320, 1e-9);
    EXPECT_NEAR(turned.height(), 480, 1e-9);

    ViewController::rotateScreensOnShowTo(InterfaceOrientation::LandscapeRight);
    ViewController::rotateScreensOnShowTo(InterfaceOrientation::Portrait);
    EXPECT_EQ(take(), (Lines { "slide willRotate 1", "slide didRotate from 3 320x436" }));
}

TEST_F(ViewControllerTest, AMemoryWarningUnloadsTheViewsOfScreensNotOnShow)
{
    auto shown = screen("shown");
    auto covered = screen("covered");
    window->addSubview(shown->view());
    covered->view();
    take();

    Application::shared().receiveMemoryWarning();
    EXPECT_EQ(take(), (Lines { "covered didUnload" }));
    EXPECT_TRUE(shown->isViewLoaded());
    EXPECT_FALSE(covered->isViewLoaded());
    window->addSubview(covered->view());
    EXPECT_EQ(take(), (Lines { "covered load", "covered didLoad", "covered willAppear", "covered didAppear" }));
}

}
