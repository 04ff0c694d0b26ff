/*
 * Checks how a window hands touches to two views side by side, A on the left and B on the right,
 * by having each view log every delivery as one text line and comparing the whole log with the
 * lines a case expects. The fixture builds both views and adds them to the window. The first test
 * walks a table of cases; each case sets A's multi-touch and exclusive flags and B's exclusive
 * flag, drives the window with numbered fingers, and matches the log. The second test keeps a view
 * that covers the screen and inspects the touch objects one move event carries.
 */
#include "UIFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Writes each delivery as "NAME PHASE changed/all".
class RecordingView : public View {
public:
    // Holds a reference to the fixture's log, so the vector must outlive the view.
    RecordingView(const Rect& frame, std::string name, std::vector<std::string>& log)
        : View(frame)
        , name_(std::move(name))
        , log_(log)
    {
    }

    void touchesBegan(const Touches& touches, const Event& event) override { record("began", touches, event); }
    void touchesMoved(const Touches& touches, const Event& event) override { record("moved", touches, event); }
    void touchesEnded(const Touches& touches, const Event& event) override { record("ended", touches, event); }
    void touchesCancelled(const Touches& touches, const Event& event) override { record("cancelled", touches, event); }

private:
    void record(const char* phase, const Touches& touches, const Event& event)
    {
        // The first count is the touches handed to this phase, the second every touch in the
        // event: one finger moving while two are down logs "A moved 1/2".
        log_.push_back(
            name_ + " " + phase + " " + std::to_string(touches.size()) + "/" + std::to_string(event.allTouches.size()));
    }

    std::string name_;
    std::vector<std::string>& log_;
};

class WindowTouchTest : public UIFixture {
protected:
    // Both views are in the window before each test body runs, so a point with x below 160 reaches
    // A and one at 160 or more reaches B.
    WindowTouchTest()
    {
        window->addSubview(left);
        window->addSubview(right);
    }

    std::vector<std::string> log;
    // The log is declared before these members and so is built first, which the references taken
    // here depend on.
    std::shared_ptr<RecordingView> left = std::make_shared<RecordingView>(Rect { 0, 0, 160, 480 }, "A", log);
    std::shared_ptr<RecordingView> right = std::make_shared<RecordingView>(Rect { 160, 0, 160, 480 }, "B", log);
};

// inA and alsoInA both lie inside A's frame; inB lies inside B's.
constexpr Point inA { 40, 100 };
constexpr Point alsoInA { 120, 100 };
constexpr Point inB { 240, 100 };

TEST_F(WindowTouchTest, DeliversEachFingerByTheRulesOfItsView)
{
    // A view takes one finger and shares the screen unless it says otherwise.
    EXPECT_FALSE(left->isMultipleTouchEnabled());
    EXPECT_FALSE(left->isExclusiveTouch());
    // drive feeds the window finger ids and positions; expected is the whole log, in order.
    struct Case {
        const char* name;
        bool multipleA;
        bool exclusiveA;
        bool exclusiveB;
        std::function<void(Window&)> drive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "second finger on a multi-touch view", true, false, false,
            [](Window& w) {
                w.touchDown(0, inA);
                // On a multi-touch view the second finger begins on its own, as 1 changed touch of
                // 2.
                w.touchDown(1, alsoInA);
                w.touchMove({ { 0, { 30, 100 } }, { 1, { 130, 100 } } });
                w.touchUp({ { 0, { 30, 100 } }, { 1, { 130, 100 } } });
            },
            { "A began 1/1", "A began 1/2", "A moved 2/2", "A ended 2/2" } },
        { "second finger on a single-touch view", false, false, false,
            [](Window& w) {
                w.touchDown(0, inA);
                // A single-touch view never hears of finger 1, so the move reports finger 0 alone
                // (1/1), and lifting finger 1 logs nothing.
                w.touchDown(1, alsoInA);
                w.touchMove({ { 0, { 30, 100 } }, { 1, { 130, 100 } } });
                w.touchUp({ { 1, { 130, 100 } } });
                w.touchUp({ { 0, { 30, 100 } } });
            },
            { "A began 1/1", "A moved 1/1", "A ended 1/1" } },
        { "one finger on each of two views", false, false, false,
            [](Window& w) {
                w.touchDown(0, inA);
                // Each view gets only its own finger, but each event counts both, hence 1/2.
                w.touchDown(1, inB);
                w.touchMove({ { 0, { 30, 100 } }, { 1, { 250, 100 } } });
            },
            { "A began 1/1", "B began 1/2", "A moved 1/2", "B moved 1/2" } },
        { "an exclusive view held keeps others out", false, true, false,
            [](Window& w) {
                w.touchDown(0, inA);
                // While the exclusive A holds finger 0, B receives nothing, not even the move.
                w.touchDown(1, inB);
                w.touchMove({ { 0, { 30, 100 } }, { 1, { 250, 100 } } });
            },
            { "A began 1/1", "A moved 1/1" } },
        { "an exclusive view is not touched while another is", false, false, true,
            [](Window& w) {
                w.touchDown(0, inA);
                // The exclusive B cannot begin while A holds a finger; once A's finger is up,
                // pressing finger 1 again reaches B alone, as 1/1.
                w.touchDown(1, inB);
                w.touchUp({ { 0, inA } });
                w.touchDown(1, inB);
            },
            { "A began 1/1", "A ended 1/1", "B began 1/1" } },
        { "lifting one finger of two", true, false, false,
            [](Window& w) {
                w.touchDown(0, inA);
                w.touchDown(1, alsoInA);
                // Lifting finger 0 while finger 1 stays logs ended 1/2; the remaining finger then
                // moves and ends alone, as 1/1.
                w.touchUp({ { 0, inA } });
                w.touchMove({ { 1, { 130, 100 } } });
                w.touchUp({ { 1, { 130, 100 } } });
            },
            { "A began 1/1", "A began 1/2", "A ended 1/2", "A moved 1/1", "A ended 1/1" } },
        { "cancel takes every finger", false, false, false,
            [](Window& w) {
                w.touchDown(0, inA);
                w.touchDown(1, inB);
                // The cancel reaches both views, each event still listing both fingers; the move
                // after it logs nothing, since no finger is left down.
                w.touchCancel();
                w.touchMove({ { 0, { 30, 100 } }, { 1, { 250, 100 } } });
            },
            { "A began 1/1", "B began 1/2", "A cancelled 1/2", "B cancelled 1/2" } },
        { "the one-finger calls are finger 0", true, false, false,
            [](Window& w) {
                // The one-finger overloads act on finger 0, so the single-point move moves finger
                // 0 only (1 of 2), and lifting both together ends 2/2.
                w.touchDown(inA);
                w.touchDown(1, alsoInA);
                w.touchMove({ 30, 100 });
                w.touchUp({ { 0, { 30, 100 } }, { 1, alsoInA } });
            },
            { "A began 1/1", "A began 1/2", "A moved 1/2", "A ended 2/2" } },
    };
    for (const auto& c : cases) {
        // Cancelling first clears any finger the last case left down; the log is cleared after it
        // so that cancel's deliveries are not counted.
        window->touchCancel();
        log.clear();
        left->setMultipleTouchEnabled(c.multipleA);
        left->setExclusiveTouch(c.exclusiveA);
        right->setExclusiveTouch(c.exclusiveB);
        c.drive(*window);
        // Streaming the case name labels which row failed.
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// A finger that does not move is in the event as stationary, where it is; a moved one knows
// where it was.
TEST_F(WindowTouchTest, TouchesThatDidNotMoveAreStationary)
{
    Touches seen;
    class Keeper : public View {
    public:
        explicit Keeper(Touches& seen)
            : View(Rect { 0, 0, 320, 480 })
            , seen_(seen)
        {
        }
        // Copies every touch of the event, not only the changed ones, so the test can see the
        // finger that did not move.
        void touchesMoved(const Touches&, const Event& event) override { seen_ = event.allTouches; }

    private:
        Touches& seen_;
    };
    auto keeper = std::make_shared<Keeper>(seen);
    keeper->setMultipleTouchEnabled(true);
    window->addSubview(keeper);
    window->touchDown(0, { 10, 10 });
    window->touchDown(1, { 100, 100 });
    // Only finger 1 moves, from (100, 100) to (110, 120); finger 0 must be listed as stationary,
    // still at (10, 10).
    window->touchMove({ { 1, { 110, 120 } } });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]->phase(), TouchPhase::Stationary);
    EXPECT_EQ(seen[0]->locationInView(keeper.get()), (Point { 10, 10 }));
    EXPECT_EQ(seen[1]->phase(), TouchPhase::Moved);
    EXPECT_EQ(seen[1]->locationInView(keeper.get()), (Point { 110, 120 }));
    EXPECT_EQ(seen[1]->previousLocationInView(keeper.get()), (Point { 100, 100 }));
}

}
