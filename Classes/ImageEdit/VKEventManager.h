#pragma once

#include <memory>
#include <vector>

class VKEventHandler;

// The process-wide stack of touch handlers: the one on top receives every touch point. A handler
// that takes over a gesture pushes itself and pops itself when the finger lifts. Main thread
// only; only the creation of the one instance is locked.
class VKEventManager {
public:
    static std::shared_ptr<VKEventManager> sharedEventManager();

    VKEventManager(const VKEventManager&) = delete;
    VKEventManager& operator=(const VKEventManager&) = delete;

    // The new handler's next handler becomes the one on top.
    void pushEventHandler(const std::shared_ptr<VKEventHandler>& handler);
    void popEventHandler();
    // None when the stack is empty.
    std::shared_ptr<VKEventHandler> currentEventHandler() const;

private:
    VKEventManager() = default;

    std::vector<std::shared_ptr<VKEventHandler>> mEventHandlers_;
};
