/*
 * Runs posted jobs one at a time on a detached worker thread, while a second detached thread, the
 * watch, times the job that runs. All state sits behind one mutex: next() hands the front job only
 * to the worker whose generation is current and stamps busySince_ and jobNumber_. When that job
 * passes stepBudget_ with work queued behind it, watch() bumps generation_ and starts a fresh
 * worker; the old one ends after its job and counts itself out of strays_.
 */
#include "Platform/UI/WebLayoutThread.h"

#include "Platform/Foundation/Thread.h"

#include <cstdlib>

namespace platform {

WebLayoutThread& WebLayoutThread::shared()
{
    // Allocated and never deleted, so the detached threads that hold `this` stay valid through
    // exit.
    static auto* thread = new WebLayoutThread;
    return *thread;
}

WebLayoutThread::WebLayoutThread()
{
    // From then on next() hands out no job and overran() never replaces a worker.
    std::atexit([] { exiting_ = true; });
}

bool WebLayoutThread::start()
{
    std::lock_guard lock(mutex_);
    // A second call returns the first result and starts no more threads.
    if (started_)
        return true;
    started_ = startWorker();
    // Without a watch the work still runs, only with no last stop for a step that runs away.
    if (started_)
        (void)Thread::detach([this] {
            Thread::setName("web layout watch");
            watch();
        });
    return started_;
}

void WebLayoutThread::keepUntilExit(std::shared_ptr<void> kept)
{
    std::lock_guard lock(mutex_);
    keptUntilExit_.push_back(std::move(kept));
}

void WebLayoutThread::post(std::function<void()> job, Turn turn)
{
    std::lock_guard lock(mutex_);
    if (turn == Turn::First)
        jobs_.push_front(std::move(job));
    else
        jobs_.push_back(std::move(job));
    // Both wake: an idle worker takes the job, and the watch may now see work waiting behind a
    // running one.
    changed_.notify_all();
    watched_.notify_all();
}

void WebLayoutThread::setStepBudget(Duration budget)
{
    std::lock_guard lock(mutex_);
    stepBudget_ = budget;
    // The watch recomputes its deadline with the new budget.
    watched_.notify_all();
}

int WebLayoutThread::strays() const
{
    std::lock_guard lock(mutex_);
    return strays_;
}

bool WebLayoutThread::startWorker()
{
    return Thread::detach([this, generation = generation_] {
        Thread::setName("web layout");
        work(generation);
    });
}

void WebLayoutThread::work(unsigned long generation)
{
    while (auto job = next(generation)) {
        (*job)();
        // What the job held goes before the thread is counted as done with it.
        job.reset();
        finished(generation);
    }
    std::lock_guard lock(mutex_);
    // Reached only once watch has passed this worker's generation, when it counted it in strays_.
    --strays_;
    watched_.notify_all();
}

std::optional<std::function<void()>> WebLayoutThread::next(unsigned long generation)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return generation_ != generation || (!jobs_.empty() && !exiting_); });
    if (generation_ != generation)
        return std::nullopt;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    busySince_ = std::chrono::steady_clock::now();
    ++jobNumber_;
    watched_.notify_all();
    return job;
}

void WebLayoutThread::finished(unsigned long generation)
{
    std::lock_guard lock(mutex_);
    // A stray finishing late leaves alone the mark of the worker that replaced it.
    if (generation_ == generation)
        busySince_.reset();
    watched_.notify_all();
}

bool WebLayoutThread::overran(std::chrono::steady_clock::time_point now) const
{
    return busySince_ && !jobs_.empty() && strays_ == 0 && !exiting_ && now - *busySince_ >= stepBudget_;
}

void WebLayoutThread::watch()
{
    std::unique_lock lock(mutex_);
    // A job that could not be left alone (no thread to be had) is not tried again.
    std::optional<unsigned long long> kept;
    for (;;) {
        if (overran(std::chrono::steady_clock::now()) && kept != jobNumber_) {
            // startWorker captures the bumped generation, so the running worker ends once its job
            // returns.
            ++generation_;
            ++strays_;
            if (startWorker()) {
                // The new worker holds no job yet; the stray's job no longer counts as running.
                busySince_.reset();
                changed_.notify_all();
                continue;
            }
            --generation_;
            --strays_;
            kept = jobNumber_;
        }
        // Sleeps to the running job's deadline only when it could overrun; otherwise any notify
        // wakes it to look again.
        if (busySince_ && !jobs_.empty() && strays_ == 0 && kept != jobNumber_ && !exiting_)
            watched_.wait_until(lock, *busySince_ + stepBudget_);
        else
            watched_.wait(lock);
    }
}

}
