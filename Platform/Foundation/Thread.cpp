#include "Platform/Foundation/Thread.h"

#include "Platform/Foundation/Clock.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace platform {

namespace {

// The first thread's id is the process id.
std::atomic<pid_t> mainThread = getpid();

thread_local std::string threadName;

}

void Thread::detach(std::function<void()> body)
{
    std::thread(std::move(body)).detach();
}

bool Thread::isMainThread()
{
    return currentId() == mainThreadId();
}

pid_t Thread::mainThreadId()
{
    return mainThread.load(std::memory_order_acquire);
}

void Thread::markCurrentAsMain()
{
    mainThread.store(currentId(), std::memory_order_release);
}

pid_t Thread::currentId()
{
    static thread_local const pid_t id = gettid();
    return id;
}

void Thread::setName(const std::string& name)
{
    threadName = name;
    // Fails only for names longer than the system keeps, which the cut rules out.
    (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string Thread::name()
{
    return threadName;
}

void Thread::sleepFor(double seconds)
{
    if (seconds <= 0)
        return;
    auto length = Clock::duration(seconds);
    if (Clock::isVirtual() && isMainThread()) {
        Clock::advanceTo(Clock::now() + length);
        return;
    }
    Clock::waitUntil(Clock::now() + length, std::chrono::steady_clock::now() + length);
}

void Thread::yield()
{
    std::this_thread::yield();
}

}
