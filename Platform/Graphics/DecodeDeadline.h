#pragma once

#include <atomic>
#include <ctime>

namespace platform {

// A limit on the work of one decode, checked from the decoder's progress callbacks. It counts the
// processor time of the thread that made it, not the wall clock: a busy machine does not fail a
// decode that is within its budget, and a crafted file cannot hide its cost behind the machine's
// load. It never follows a test's virtual clock. Safe to check from one thread while another
// disarms it.
class DecodeDeadline {
public:
    // Zero or fewer seconds never pass.
    explicit DecodeDeadline(double seconds);

    bool passed() const;
    // From now on it never passes (the costly part is over).
    void disarm() { armed_.store(false, std::memory_order_release); }

private:
    clockid_t clock_ {};
    double end_ = 0;
    std::atomic<bool> armed_;
};

}
