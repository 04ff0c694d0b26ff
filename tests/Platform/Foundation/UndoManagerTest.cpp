#include "Platform/Foundation/UndoManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/TestHome.h"

#include <string>

using platform::RunLoop;
using platform::UndoManager;

namespace {

// Lets the current turn of the loop end, with the calls it posted.
void finishTurn()
{
    bool turned = false;
    RunLoop::current().post([&] { turned = true; });
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return turned; }, 10.0));
}

class UndoManagerTest : public HomeTest {
protected:
    // Each step appends its letter and registers taking it back, which registers adding it again.
    void add(char letter)
    {
        text_ += letter;
        undo_.registerUndo([this, letter] { remove(letter); });
    }
    void remove(char letter)
    {
        text_.erase(text_.find(letter), 1);
        undo_.registerUndo([this, letter] { add(letter); });
    }

    std::string text_;
    UndoManager undo_;
};

TEST_F(UndoManagerTest, StepsOfOneTurnAreUndoneAndRedoneTogether)
{
    add('a');
    finishTurn();
    add('b');
    add('c');
    EXPECT_TRUE(undo_.canUndo());
    EXPECT_FALSE(undo_.canRedo());

    // The open group closes before it is undone.
    undo_.undo();
    EXPECT_EQ(text_, "a");
    EXPECT_TRUE(undo_.canRedo());
    undo_.redo();
    EXPECT_EQ(text_, "abc");
    undo_.undo();
    undo_.undo();
    EXPECT_EQ(text_, "");
    EXPECT_FALSE(undo_.canUndo());
    undo_.undo();
    EXPECT_EQ(text_, "");

    undo_.redo();
    EXPECT_EQ(text_, "a");
    undo_.redo();
    EXPECT_EQ(text_, "abc");
    EXPECT_FALSE(undo_.canRedo());
}

TEST_F(UndoManagerTest, ANewStepForgetsWhatCouldBeRedone)
{
    add('a');
    finishTurn();
    add('b');
    finishTurn();
    undo_.undo();
    EXPECT_TRUE(undo_.canRedo());
    add('c');
    EXPECT_FALSE(undo_.canRedo());
    finishTurn();
    undo_.undo();
    EXPECT_EQ(text_, "a");
    undo_.redo();
    EXPECT_EQ(text_, "ac");
}

TEST(UndoManager, AManagerGoneBeforeItsTurnEndsIsNotTouched)
{
    TestHome home;
    auto undo = std::make_unique<UndoManager>();
    undo->registerUndo([] {});
    undo.reset();
    finishTurn();
}

}
