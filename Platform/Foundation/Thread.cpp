#include "Platform/Foundation/Thread.h"

#include "Platform/Foundation/Clock.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <system_error>

namespace platform {

namespace {

// The first thread's id is the process id.
std::atomic<pid_t> mainThread = getpid();

thread_local std::string threadName;

}

bool Thread::detach(std::function<void()> body)
{
    auto thread = start(std::move(body));
    if (thread)
        thread->detach();
    return thread.has_value();
}

std::optional<std::thread> Thread::start(std::function<void()> body)
{
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error&) {
        // A thread the system refuses is reported only by this exception.
        return std::nullopt;
    }
}

bool Thread::runWithStack(std::size_t stackBytes, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    auto started = pthread_attr_setstacksize(&attributes, stackBytes) == 0
        && pthread_create(
               &thread, &attributes,
               [](void* run) -> void* {
                   (*static_cast<const std::function<void()>*>(run))();
                   return nullptr;
               },
               const_cast<std::function<void()>*>(&body))
            == 0;
    pthread_attr_destroy(&attributes);
    // Joining a thread of our own that has not been joined or detached cannot fail.
    if (started)
        (void)pthread_join(thread, nullptr);
    return started;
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
