#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// A few threads that take jobs in turn, for work that would otherwise start a thread a job: a new
// thread faults its stack in again, and under a limit on threads or address space it may not start
// at all. At most maximumThreads run jobs at once; a job waits while every one is busy, and jobs
// start in the order they came. A thread that finds no job for idleSeconds ends, so an unused pool
// holds no threads. A thread's run loop (see Thread) outlives each job, so a job that posts to it
// turns it itself.
//
// Destroying the pool runs the jobs still waiting; then its threads end.
class ThreadPool {
public:
    ThreadPool(std::string threadName, int maximumThreads, double idleSeconds);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // False when no thread could start for the job and none is left that would take it later:
    // the job is dropped unrun.
    [[nodiscard]] bool run(std::function<void()> job);

private:
    struct State;
    static void work(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}
