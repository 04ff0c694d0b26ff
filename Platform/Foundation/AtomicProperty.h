#pragma once

#include <mutex>
#include <utility>

namespace platform {

// A value that threads read and write as a whole: a reader never sees half of a write (both
// coordinates of a position, all four sides of a rectangle, a pointer and its count).
template <typename T> class AtomicProperty {
public:
    AtomicProperty() = default;
    explicit AtomicProperty(T value)
        : value_(std::move(value))
    {
    }
    AtomicProperty(const AtomicProperty&) = delete;
    AtomicProperty& operator=(const AtomicProperty&) = delete;

    T get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T value)
    {
        std::lock_guard lock(mutex_);
        std::swap(value_, value);
        // The old value goes after the lock: its destructor may take locks of its own.
    }

    // Sets the new value and answers the old one.
    T exchange(T value)
    {
        std::lock_guard lock(mutex_);
        std::swap(value_, value);
        return value;
    }

private:
    mutable std::mutex mutex_;
    T value_ {};
};

}
