#pragma once

#include "Platform/Foundation/Singletons.h"

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The one instance of T, made on first use under a lock, torn down by Singletons::resetAll.
// Meant as a function-local static of T's accessor:
//
//     std::shared_ptr<VKDataSource> VKDataSource::sharedDataSource()
//     {
//         static platform::Singleton<VKDataSource> instance;
//         return instance.get([] { return std::make_shared<VKDataSource>(); });
//     }
//
// `make` must not ask for the same singleton. The instance is never destroyed at exit, as threads
// that nobody joins may still use it.
//
// A process-wide stand-in whose accessor hands out a plain reference (`Device::current()`) uses
// reference() instead: a reset replaces the instance for the next caller but keeps the old one,
// so that a reference taken before (a thread still reading the microphone) stays good. Only for
// small objects, as each reset keeps one.
template <typename T> class Singleton {
public:
    Singleton() = default;
    ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    template <typename Make> std::shared_ptr<T> get(Make make)
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->instance) {
            if (!state_->registered) {
                state_->registered = true;
                Singletons::registerReset([state = state_] { state->reset(); });
            }
            state_->instance = make();
        }
        return state_->instance;
    }

    template <typename Make> T& reference(Make make)
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->keepsRetired = true;
        }
        return *get(make);
    }

    void reset() { state_->reset(); }

private:
    struct State {
        void reset()
        {
            std::shared_ptr<T> old;
            {
                std::lock_guard lock(mutex);
                old = std::move(instance);
                if (keepsRetired && old)
                    retired.push_back(std::move(old));
            }
            // Destroyed outside the lock: its destructor may ask for the singleton again.
        }

        std::mutex mutex;
        std::shared_ptr<T> instance;
        bool registered = false;
        bool keepsRetired = false;
        std::vector<std::shared_ptr<T>> retired;
    };

    State* const state_ = new State;
};

}
