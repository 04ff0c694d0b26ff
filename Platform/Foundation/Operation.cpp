/*
 * start() runs main() unless the job was cancelled first, then marks it finished either way.
 */
#include "Platform/Foundation/Operation.h"

namespace platform {

Operation::Operation(std::function<void()> work)
    : work_(std::move(work))
{
}

void Operation::start()
{
    if (!isCancelled()) {
        executing_.store(true, std::memory_order_release);
        main();
        executing_.store(false, std::memory_order_release);
    }
    finished_.store(true, std::memory_order_release);
}

void Operation::cancel()
{
    cancelled_.store(true, std::memory_order_release);
}

void Operation::main()
{
    // A default-built Operation has no function, so main() does nothing.
    if (work_)
        work_();
}

}
