#include "Platform/Foundation/ThreadPool.h"

#include "Platform/Foundation/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

struct ThreadPool::State {
    // Spelled out, since not every compiler the fuzzers use builds an aggregate from parentheses.
    State(std::string name, int maximum, std::chrono::duration<double> idle)
        : threadName(std::move(name))
        , maximumThreads(maximum)
        , idleTime(idle)
    {
    }

    std::string threadName;
    int maximumThreads;
    std::chrono::duration<double> idleTime;

    std::mutex mutex;
    std::condition_variable jobCame;
    std::deque<std::function<void()>> jobs;
    // Every waiting job has a thread that will take it: no threads means no jobs.
    int threads = 0;
    int idleThreads = 0;
    bool closing = false;
};

ThreadPool::ThreadPool(std::string threadName, int maximumThreads, double idleSeconds)
    : state_(std::make_shared<State>(
        std::move(threadName), std::max(1, maximumThreads), std::chrono::duration<double>(idleSeconds)))
{
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->jobCame.notify_all();
}

bool ThreadPool::run(std::function<void()> job)
{
    auto& state = *state_;
    std::lock_guard lock(state.mutex);
    state.jobs.push_back(std::move(job));
    if (state.idleThreads >= std::ssize(state.jobs)) {
        state.jobCame.notify_one();
        return true;
    }
    if (state.threads < state.maximumThreads) {
        // Started under the lock, so that a failure finds the queue as it left it.
        if (Thread::detach([state = state_] { work(state); })) {
            ++state.threads;
            return true;
        }
    }
    if (state.threads > 0)
        return true;
    state.jobs.pop_back();
    return false;
}

void ThreadPool::work(const std::shared_ptr<State>& state)
{
    Thread::setName(state->threadName);
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idleThreads;
        state->jobCame.wait_for(lock, state->idleTime, [&] { return !state->jobs.empty() || state->closing; });
        --state->idleThreads;
        if (state->jobs.empty()) {
            --state->threads;
            return;
        }
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        job();
        // What the job held goes before the next one starts.
        job = nullptr;
        lock.lock();
    }
}

}
