/*
 * Keeps one shared stack of handlers chained from top to bottom: push links the new handler to the
 * previous top as its next one, and pop unlinks the top before dropping it.
 */
#include "Classes/ImageEdit/VKEventManager.h"

#include "Classes/ImageEdit/VKEventHandler.h"
#include "Platform/Foundation/Singleton.h"

std::shared_ptr<VKEventManager> VKEventManager::sharedEventManager()
{
    static platform::Singleton<VKEventManager> instance;
    // The factory uses new because the constructor is private, and make_shared cannot reach a
    // private constructor.
    return instance.get([] { return std::shared_ptr<VKEventManager>(new VKEventManager); });
}

void VKEventManager::pushEventHandler(const std::shared_ptr<VKEventHandler>& handler)
{
    if (!mEventHandlers_.empty())
        handler->setNextEventHandler(mEventHandlers_.back());
    mEventHandlers_.push_back(handler);
}

void VKEventManager::popEventHandler()
{
    if (mEventHandlers_.empty())
        return;
    mEventHandlers_.back()->setNextEventHandler(nullptr);
    mEventHandlers_.pop_back();
}

std::shared_ptr<VKEventHandler> VKEventManager::currentEventHandler() const
{
    return mEventHandlers_.empty() ? nullptr : mEventHandlers_.back();
}
