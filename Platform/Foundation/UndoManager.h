#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Records how to take back what the application just did, and how to do again what it took back.
// The undo steps registered during one turn of the current thread's run loop form one group,
// undone and redone together: the first registration of a turn opens the group and a call posted
// to the loop closes it after that turn, so each touch event makes one step. While a group is
// undone, what its actions register becomes the redo group, and while one is redone, the undo
// group; a registration outside undo and redo forgets everything that could be redone.
// One thread only, the thread that registers.
class UndoManager {
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void registerUndo(std::function<void()> action);

    // Closes an open group first, then runs the newest group's actions, the latest first.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return mode_ == Mode::Undoing; }
    bool isRedoing() const { return mode_ == Mode::Redoing; }

    void removeAllActions();

private:
    enum class Mode { Normal, Undoing, Redoing };
    using Group = std::vector<std::function<void()>>;
    struct OpenGroup;

    void closeGroup();
    void run(std::vector<Group>& from, std::vector<Group>& to, Mode mode);

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    // Shared with the call that closes it, which finds it gone once the manager is.
    std::shared_ptr<OpenGroup> open_;
    Mode mode_ = Mode::Normal;
};

}
