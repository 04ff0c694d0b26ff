/*
 * Keeps undo and redo as two stacks of action groups, with at most one group open at a time.
 * registerUndo fills the open group, which a posted run-loop call or the next undo or redo closes
 * onto the undo stack. run() pops a group and installs a fresh open group with the mode set, so
 * what the popped actions register lands on the opposite stack.
 */
#include "Platform/Foundation/UndoManager.h"

#include "Platform/Foundation/RunLoop.h"

#include <ranges>

namespace platform {

struct UndoManager::OpenGroup {
    Group actions;
    bool closed = false;
};

UndoManager::UndoManager() = default;

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(std::function<void()> action)
{
    if (mode_ != Mode::Normal) {
        // Collected by run() into the opposite stack.
        open_->actions.push_back(std::move(action));
        return;
    }
    redoStack_.clear();
    if (!open_ || open_->closed) {
        open_ = std::make_shared<OpenGroup>();
        // The posted call acts only while its group is still the open one; once undo, redo or
        // removeAllActions has dropped or replaced it, the weak pointer no longer matches and
        // nothing happens.
        RunLoop::current().post([weak = std::weak_ptr<OpenGroup>(open_), this] {
            if (auto group = weak.lock(); group && group == open_)
                closeGroup();
        });
    }
    open_->actions.push_back(std::move(action));
}

void UndoManager::closeGroup()
{
    if (!open_ || open_->closed)
        return;
    open_->closed = true;
    if (!open_->actions.empty())
        undoStack_.push_back(std::move(open_->actions));
    open_.reset();
}

void UndoManager::run(std::vector<Group>& from, std::vector<Group>& to, Mode mode)
{
    closeGroup();
    if (from.empty())
        return;
    Group group = std::move(from.back());
    from.pop_back();
    open_ = std::make_shared<OpenGroup>();
    mode_ = mode;
    for (auto& action : std::views::reverse(group))
        action();
    mode_ = Mode::Normal;
    if (!open_->actions.empty())
        to.push_back(std::move(open_->actions));
    open_.reset();
}

void UndoManager::undo()
{
    run(undoStack_, redoStack_, Mode::Undoing);
}

void UndoManager::redo()
{
    run(redoStack_, undoStack_, Mode::Redoing);
}

bool UndoManager::canUndo() const
{
    // A group not yet closed by its run-loop call counts too, since undo() closes it first.
    return !undoStack_.empty() || (open_ && !open_->actions.empty());
}

bool UndoManager::canRedo() const
{
    return !redoStack_.empty();
}

void UndoManager::removeAllActions()
{
    undoStack_.clear();
    redoStack_.clear();
    open_.reset();
}

}
