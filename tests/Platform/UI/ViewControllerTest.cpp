/*
 * Tests view controller loading, modal presentation, navigation stacks, rotation, memory warnings
 * and the animated slides between screens. Screen writes each lifecycle and rotation callback into
 * a journal owned by the fixture. take() hands back that journal and empties it, so each check
 * sees only the calls made since the last one. settle() runs the shared slide to its end, and
 * runFor advances virtual time part way so a test can inspect a slide in mid-motion. SlideTest
 * puts a navigation with a red root in the window and makes blue screens, so coloursAcross can
 * tell which screen is drawn at sampled x positions.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ScreenSlides.h"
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
        // The title is the name, so a back button pointing at this screen reads the name.
        setTitle(name_);
    }

    // Logs before calling the base, which creates the view, so "load" appears ahead of "didLoad"
    // in the journal.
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
    // With turns set, every orientation is accepted. Otherwise only portrait is, so a screen keeps
    // its orientation unless a test opts in.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override
    {
        return turns || orientation == InterfaceOrientation::Portrait;
    }
    void willRotateToInterfaceOrientation(InterfaceOrientation to, double) override
    {
        // Logs the orientation as its integer value; the tests expect 3 after turning to
        // LandscapeRight and 1 after turning back to Portrait.
        journal_.push_back(name_ + " willRotate " + std::to_string(static_cast<int>(to)));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override
    {
        // Reads the bounds after the turn, so the journal records the size the view was given.
        // That is 480x276 in landscape and 320x436 in portrait, each 44 points short of the turned
        // screen's height, the room left under the bar.
        const Size size = view()->bounds().size;
        journal_.push_back(name_ + " didRotate from " + std::to_string(static_cast<int>(from)) + " "
            + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    }

    bool turns = false;

private:
    std::string name_;
    // This is a reference, so the fixture's journal must outlive every callback the screen
    // receives.
    std::vector<std::string>& journal_;
};

class ViewControllerTest : public UIFixture {
protected:
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, journal); }
    // std::exchange returns the old contents and leaves the journal empty.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    // Runs the current transition to its end, so that its did calls arrive.
    static void settle() { ScreenSlides::shared().runUntilEnded(); }

    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

TEST_F(ViewControllerTest, TheViewLoadsOnceOnFirstUseAndAppearsInTheWindow)
{
    auto root = screen("root");
    EXPECT_FALSE(root->isViewLoaded());
    window->addSubview(root->view());
    // A second view() call does not load again; the journal shows a single load.
    root->view();
    EXPECT_EQ(take(), (Lines { "root load", "root didLoad", "root willAppear", "root didAppear" }));
    root->view()->removeFromSuperview();
    EXPECT_EQ(take(), (Lines { "root willDisappear", "root didDisappear" }));
}

TEST_F(ViewControllerTest, PresentingCoversTheScreenAndDismissingPutsItBack)
{
    auto root = screen("root");
    window->addSubview(root->view());
    // Drops root's load and appear calls, so only the presentation's calls are checked.
    take();
    auto modal = screen("modal");
    root->presentModalViewController(modal, true);
    // The new screen slides up over the old one, which leaves when it is covered.
    EXPECT_EQ(take(), (Lines { "root willDisappear", "modal load", "modal didLoad", "modal willAppear" }));
    EXPECT_EQ(root->modalViewController(), modal);
    EXPECT_EQ(modal->parentViewController(), root);
    EXPECT_EQ(window->subviews().back(), modal->view());
    // Until the slide ends, the covered root stays in the window under the modal view.
    EXPECT_EQ(root->view()->superview(), window);
    settle();
    EXPECT_EQ(take(), (Lines { "root didDisappear", "modal didAppear" }));
    // Once the slide has ended, the covered root's view has left the window.
    EXPECT_EQ(root->view()->superview(), nullptr);

    modal->dismissModalViewController(true); // a presented screen dismisses itself
    EXPECT_EQ(take(), (Lines { "modal willDisappear", "root willAppear" }));
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(root->view()->superview(), window);
    // While the dismissal slides, both views are in the window.
    EXPECT_EQ(modal->view()->superview(), window);
    settle();
    EXPECT_EQ(take(), (Lines { "modal didDisappear", "root didAppear" }));
    EXPECT_EQ(modal->view()->superview(), nullptr);
}

TEST_F(ViewControllerTest, DismissingFromTheRootClosesEveryScreenPresentedOverIt)
{
    auto root = screen("root");
    window->addSubview(root->view());
    auto first = screen("first");
    auto second = screen("second");
    // These presentations are not animated, so first is covered at once and never appears.
    root->presentModalViewController(first, false);
    first->presentModalViewController(second, false);
    take();

    // Only the top screen leaves and root returns; first gets no calls, since it was never on
    // show.
    root->dismissModalViewController(true);
    settle();
    EXPECT_EQ(take(), (Lines { "second willDisappear", "root willAppear", "second didDisappear", "root didAppear" }));
    // Every presented view has left, so root's view is the window's only subview.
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
    settle();
    take();

    auto detail = screen("detail");
    navigation->pushViewController(detail, true);
    settle();
    // The push interleaves the two screens: both will calls, then both did calls when the slide
    // ends.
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
    // Converts the centre of the button's bounds to window coordinates, since a null target view
    // means the window, so the tap lands on the button.
    const Point centre = back->convertPointToView({ back->bounds().midX(), back->bounds().midY() }, nullptr);
    window->tap(centre);
    settle();
    EXPECT_EQ(take(), (Lines { "detail willDisappear", "root willAppear", "detail didDisappear", "root didAppear" }));
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>> { root }));
    EXPECT_EQ(detail->navigationController(), nullptr);
    // A stack holding only its root refuses to pop: the call returns null and the root stays.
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
    // The presentation belongs to the navigation, not to root, which sits inside it.
    EXPECT_EQ(navigation->modalViewController(), share);
    EXPECT_EQ(navigation->visibleViewController(), share);
    take();
    share->dismissModalViewController(false);
    // The dismissal is not animated, so all four calls arrive at once, without settle().
    EXPECT_EQ(take(), (Lines { "share willDisappear", "root willAppear", "share didDisappear", "root didAppear" }));
}

TEST_F(ViewControllerTest, OnlyScreensOnShowThatFollowTheHandsetTurnAndTheyAreToldAroundIt)
{
    auto slide = screen("slide");
    slide->turns = true;
    auto navigation = NavigationController::create(slide);
    auto fixed = screen("fixed");
    window->addSubview(navigation->view());
    // Loads fixed's view without adding it to the window, so fixed is not on show.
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
    // After 0.35 seconds in all, the view is turned a quarter about its centre, and its frame
    // covers the window's 320x480 exactly.
    runFor(0.2);
    const Rect turned = navigation->view()->frame();
    EXPECT_NEAR(turned.minX(), 0, 1e-9);
    EXPECT_NEAR(turned.minY(), 0, 1e-9);
    EXPECT_NEAR(turned.width(), 320, 1e-9);
    EXPECT_NEAR(turned.height(), 480, 1e-9);

    // Turning again to the current orientation produces no calls; only the return to portrait is
    // journaled.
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

    // shown is in the window and keeps its view. covered was loaded but never shown, so its view
    // is unloaded.
    Application::shared().receiveMemoryWarning();
    EXPECT_EQ(take(), (Lines { "covered didUnload" }));
    EXPECT_TRUE(shown->isViewLoaded());
    EXPECT_FALSE(covered->isViewLoaded());
    // Asking for the unloaded view loads it again, and adding it to the window makes it appear.
    window->addSubview(covered->view());
    EXPECT_EQ(take(), (Lines { "covered load", "covered didLoad", "covered willAppear", "covered didAppear" }));
}

// A navigation filling the window with a red root, for screens that slide over it.
class SlideTest : public ViewControllerTest {
protected:
    // Fills the window with the navigation, and drops the load and appear calls so that tests
    // start with an empty journal.
    SlideTest()
    {
        window->addSubview(navigation->view());
        root->view()->setBackgroundColor(Color { 1, 0, 0, 1 });
        take();
    }

    std::shared_ptr<Screen> blue(const std::string& name)
    {
        auto blue = screen(name);
        // Setting the colour loads the view; the following take() drops those load calls.
        blue->view()->setBackgroundColor(Color { 0, 0, 1, 1 });
        take();
        return blue;
    }

    // 'R' or 'B' for the colour drawn at each x, across the middle of the screen.
    std::string coloursAcross(std::initializer_list<int> xs) const
    {
        // Renders at scale 1, so pixel columns match points. Row 300 lies in the middle of the
        // 480-point window.
        auto image = Compositor::renderView(*window, 1.0);
        std::string colours;
        for (int x : xs) {
            const std::uint8_t* pixel = image->pixels().row(300) + x * 4;
            // Expects 4 bytes per pixel, with red in byte 0 and blue in byte 2. A pixel that is
            // neither clearly red nor clearly blue gives '?'.
            colours += pixel[0] > 128 && pixel[2] < 128 ? 'R' : pixel[2] > 128 && pixel[0] < 128 ? 'B' : '?';
        }
        return colours;
    }

    std::shared_ptr<Screen> root = screen("root");
    // Member initialisers run in declaration order, so root already exists when the navigation is
    // created from it.
    std::shared_ptr<NavigationController> navigation = NavigationController::create(root);
};

TEST_F(SlideTest, APushAndAPresentationMoveBothScreensAlongTheCurveOverTheirDuration)
{
    struct Slide {
        std::string what;
        std::function<std::shared_ptr<Screen>()> start;
        std::function<std::shared_ptr<View>()> leaving;
        double duration;
        // Where the arriving and the leaving screen's centres go, as offsets from where they rest.
        Point arrivingFrom;
        Point leavingTo;
    };
    const std::vector<Slide> slides {
        { "push",
            [this] {
                auto detail = blue("detail");
                navigation->pushViewController(detail, true);
                return detail;
            },
            [this] { return root->view(); }, 0.35, { 320, 0 }, { -320, 0 } },
        { "modal",
            [this] {
                auto sheet = blue("sheet");
                root->presentModalViewController(sheet, true);
                return sheet;
            },
            // From below the window's bottom edge, over the whole window (no status bar shows here).
            [this] { return navigation->view(); }, 0.3, { 0, 480 }, { 0, 0 } },
    };
    for (const auto& slide : slides) {
        SCOPED_TRACE(slide.what);
        auto leaving = slide.leaving();
        const Point leavingRest = leaving->center();
        auto arriving = slide.start()->view();
        const Point arrivingRest = arriving->center();
        // Samples at the start, at half the duration and at the end. At share 0.5 in the push,
        // detail is at rest + 160 and root at rest - 160.
        for (double share : { 0.0, 0.5, 1.0 }) {
            SCOPED_TRACE(share);
            if (share > 0)
                runFor(slide.duration / 2);
            const Point arrivingAt = arriving->presentationCenter();
            const Point leavingAt = leaving->presentationCenter();
            EXPECT_NEAR(arrivingAt.x, arrivingRest.x + slide.arrivingFrom.x * (1 - share), 1e-6);
            EXPECT_NEAR(arrivingAt.y, arrivingRest.y + slide.arrivingFrom.y * (1 - share), 1e-6);
            EXPECT_NEAR(leavingAt.x, leavingRest.x + slide.leavingTo.x * share, 1e-6);
            EXPECT_NEAR(leavingAt.y, leavingRest.y + slide.leavingTo.y * share, 1e-6);
        }
        // After the full duration the slide has stopped, with no settle() needed.
        EXPECT_FALSE(ScreenSlides::shared().isRunning());
        EXPECT_EQ(leaving->window(), nullptr) << "the covered screen leaves the window once covered";
    }
}

TEST_F(SlideTest, TheDidCallsComeOnceWhenTheSlideEndsAndTouchesWaitForIt)
{
    auto detail = blue("detail");
    int taps = 0;
    auto button = Button::create(ButtonType::Custom);
    button->setFrame({ 100, 200, 120, 60 });
    button->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    detail->view()->addSubview(button);

    EXPECT_EQ(coloursAcross({ 40, 280 }), "RR");
    navigation->pushViewController(detail, true);
    EXPECT_EQ(take(), (Lines { "root willDisappear", "detail willAppear" }));
    // Right after the push call nothing has moved yet, so both samples still show red.
    EXPECT_EQ(coloursAcross({ 40, 280 }), "RR");
    runFor(0.175);
    // No did calls arrive mid-slide.
    EXPECT_TRUE(take().empty());
    // Half way, the old screen's right half on the left and the new screen's left half on the right.
    EXPECT_EQ(coloursAcross({ 40, 140, 180, 280 }), "RRBB");
    window->tap({ 160, 290 });
    // The tap is dropped, not deferred: after the slide, a single later tap brings the count to 1.
    EXPECT_EQ(taps, 0) << "a touch while the screens slide";
    runFor(0.175);
    EXPECT_EQ(take(), (Lines { "root didDisappear", "detail didAppear" }));
    EXPECT_EQ(coloursAcross({ 40, 280 }), "BB");
    EXPECT_FALSE(root->view()->isDescendantOfView(window.get()));
    window->tap({ 160, 290 });
    EXPECT_EQ(taps, 1);

    navigation->popViewController(true);
    runFor(0.175);
    // Half way through the pop, root is back over the left half and detail over the right half.
    EXPECT_EQ(coloursAcross({ 40, 140, 180, 280 }), "RRBB") << "the pop slides the other way";
    // One second is well past the slide's length, so the pop is certainly over.
    runFor(1);
    EXPECT_EQ(take(), (Lines { "detail willDisappear", "root willAppear", "detail didDisappear", "root didAppear" }));
    EXPECT_EQ(coloursAcross({ 40, 280 }), "RR");
}

TEST_F(SlideTest, APopCutsAPushShortAndTheRootSlidesBackFromWhereItWas)
{
    auto detail = blue("detail");
    navigation->pushViewController(detail, true);
    runFor(0.1);
    const double rootWas = root->view()->presentationCenter().x;
    const double detailWas = detail->view()->presentationCenter().x;
    // Popping 0.1 seconds into the push ends the push at once: its did calls come first, and both
    // views keep their mid-slide positions.
    navigation->popViewController(true);
    // The push's calls end it before the pop's begin.
    EXPECT_EQ(take(),
        (Lines { "root willDisappear", "detail willAppear", "root didDisappear", "detail didAppear",
            "detail willDisappear", "root willAppear" }));
    EXPECT_NEAR(root->view()->presentationCenter().x, rootWas, 1e-6);
    EXPECT_NEAR(detail->view()->presentationCenter().x, detailWas, 1e-6);
    runFor(0.1);
    // Both views then move right from where the push left them.
    EXPECT_GT(root->view()->presentationCenter().x, rootWas);
    EXPECT_GT(detail->view()->presentationCenter().x, detailWas);

    runFor(1);
    EXPECT_EQ(take(), (Lines { "detail didDisappear", "root didAppear" }));
    // Root is the navigation view's first subview again, and detail has been taken out of the
    // tree.
    EXPECT_EQ(navigation->view()->subviews().front(), root->view());
    EXPECT_EQ(detail->view()->superview(), nullptr);
    EXPECT_EQ(coloursAcross({ 40, 280 }), "RR");
    EXPECT_EQ(detail->navigationController(), nullptr);
}

TEST_F(SlideTest, AFlipTurnsTheOldScreenEdgeOnAndTheNewOneBackOutAndADissolveFadesIn)
{
    // How wide each screen is drawn (its transform's x scale) and how opaque the new one is.
    struct Moment {
        ModalTransitionStyle style;
        double after;
        double sheetWidth;
        double rootWidth;
        double sheetAlpha;
    };
    // A flip has the old screen at half width and the new one edge-on at 0.15 s, and the reverse
    // at 0.45 s. A dissolve keeps full widths and is half opaque at 0.15 s.
    const Moment moments[] = {
        { ModalTransitionStyle::FlipHorizontal, 0.15, 0.0, 0.5, 1.0 },
        { ModalTransitionStyle::FlipHorizontal, 0.45, 0.5, 0.0, 1.0 },
        { ModalTransitionStyle::CrossDissolve, 0.15, 1.0, 1.0, 0.5 },
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.after);
        auto sheet = blue("sheet");
        sheet->setModalTransitionStyle(moment.style);
        root->presentModalViewController(sheet, true);
        runFor(moment.after);
        EXPECT_NEAR(sheet->view()->presentationTransform().a, moment.sheetWidth, 0.01);
        EXPECT_NEAR(navigation->view()->presentationTransform().a, moment.rootWidth, 0.01);
        EXPECT_NEAR(sheet->view()->presentationAlpha(), moment.sheetAlpha, 0.01);
        // Unlike a slide's check after the end, the covered view is still in the window
        // mid-transition.
        EXPECT_EQ(navigation->view()->window(), window) << "the covered screen stays until the end";
        settle();
        EXPECT_EQ(sheet->view()->presentationTransform(), AffineTransform());
        EXPECT_EQ(navigation->view()->window(), nullptr);
        // The dismissal is not animated, so the next moment starts from root on show with no
        // transition running.
        root->dismissModalViewController(false);
    }
}

}
