#pragma once

#include <functional>
#include <memory>

namespace platform {
class HTTPCancellation;
class RunLoop;
}

// Hands a call from a request's thread to its caller's run loop and waits for it, as telling the
// delegate or asking it for credentials does. The wait also ends when the caller's thread has
// ended, or when the request is stopped: a request stopped at exit waits for a loop that will not
// turn again. A call given up on before it began never runs; one under way is waited for, since it
// may use what the waiting thread lent it.
class KLQHandOver {
public:
    // On the loop's own thread the call runs at once.
    static void performAndWait(
        const std::shared_ptr<platform::RunLoop>& loop, std::function<void()> call, platform::HTTPCancellation& stop);
};
