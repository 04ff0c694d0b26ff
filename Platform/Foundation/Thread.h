#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// Threads as the application sees them. Each thread has its own RunLoop::current(), made on
// first use, that ends with the thread.
class Thread {
public:
    // Runs `body` on a new thread that nobody joins. False when the system has no thread to give
    // (too many threads, or no address space left for another stack): `body` never runs then.
    [[nodiscard]] static bool detach(std::function<void()> body);
    // The same for a thread that its owner joins; empty when none could start.
    [[nodiscard]] static std::optional<std::thread> start(std::function<void()> body);
    // Runs `body` on a new thread whose stack holds `stackBytes`, and waits for it to end: for
    // work whose depth must meet a stack of known size whatever thread asks for it. False when no
    // such thread could start: `body` never runs then.
    [[nodiscard]] static bool runWithStack(std::size_t stackBytes, const std::function<void()>& body);

    // The main thread is the process's first thread unless a thread marks itself (tests do).
    static bool isMainThread();
    static void markCurrentAsMain();
    static pid_t mainThreadId();
    static pid_t currentId();

    // Shown by debuggers and `ps -L` (the system keeps the first 15 bytes).
    static void setName(const std::string& name);
    static std::string name();

    // Respects a virtual clock (see Clock).
    static void sleepFor(double seconds);
    static void yield();
};

}
