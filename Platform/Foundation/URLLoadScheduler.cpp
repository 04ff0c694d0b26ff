#include "Platform/Foundation/URLLoadScheduler.h"

#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/ThreadPool.h"
#include "Platform/Foundation/URLError.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace platform {

namespace {

// The clock of the connections' own time-outs: the real one, whatever clock the run loops keep.
using Clock = std::chrono::steady_clock;

// Longer than any load lasts; what it stands for must still fit the clock's range.
constexpr double longestTimeout = 1e9;

Clock::time_point deadlineAfter(double seconds)
{
    // Not above zero (a NaN among them) has passed at once.
    double counted = seconds > 0 ? std::min(seconds, longestTimeout) : 0;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(counted));
}

double secondsUntil(Clock::time_point deadline)
{
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

using HostKey = std::tuple<std::string, std::string, std::uint16_t>;

HostKey keyOf(const HTTPOrigin& origin)
{
    return { origin.scheme, origin.host, origin.port };
}

// Loads of one origin waiting or running. Kept only while it has some.
struct Host {
    int running = 0;
    int waiting = 0;
};
using Hosts = std::map<HostKey, Host>;

}

struct URLLoadScheduler::Admitted {
    Hosts::iterator host;
    Clock::time_point deadline;
    Load load;
};

struct URLLoadScheduler::State {
    struct Waiting {
        Ticket ticket;
        Hosts::iterator host;
        Clock::time_point deadline;
        Load load;
    };

    State(std::string threadName, int maximumThreads, int maximumPerHost, double idleThreadSeconds)
        : threads(std::move(threadName), maximumThreads, idleThreadSeconds)
        , maximumThreads(std::max(1, maximumThreads))
        , maximumPerHost(std::max(1, maximumPerHost))
    {
    }

    // Under the lock: the first waiting load whose origin has room, when a thread has.
    std::optional<Admitted> takeNext();
    void forgetIfIdle(Hosts::iterator host);
    // Under the lock: wakes the watcher, or starts it when none is there.
    void watchWaiting(const std::shared_ptr<State>& self);

    ThreadPool threads;
    const int maximumThreads;
    const int maximumPerHost;

    std::mutex mutex;
    std::condition_variable waitingChanged;
    // In the order they came.
    std::deque<Waiting> waiting;
    Hosts hosts;
    int running = 0;
    Ticket nextTicket = 1;
    bool watching = false;
};

std::optional<URLLoadScheduler::Admitted> URLLoadScheduler::State::takeNext()
{
    if (running >= maximumThreads)
        return std::nullopt;
    auto next = std::find_if(waiting.begin(), waiting.end(),
        [&](const Waiting& load) { return load.host->second.running < maximumPerHost; });
    if (next == waiting.end())
        return std::nullopt;
    Admitted admitted { next->host, next->deadline, std::move(next->load) };
    waiting.erase(next);
    --admitted.host->second.waiting;
    ++admitted.host->second.running;
    ++running;
    return admitted;
}

void URLLoadScheduler::State::forgetIfIdle(Hosts::iterator host)
{
    if (host->second.running == 0 && host->second.waiting == 0)
        hosts.erase(host);
}

void URLLoadScheduler::State::watchWaiting(const std::shared_ptr<State>& self)
{
    if (watching) {
        waitingChanged.notify_all();
        return;
    }
    // Without the watcher a waiting load still fails when a thread takes it after its time-out.
    watching = Thread::detach([self] { watch(self); });
}

URLLoadScheduler::URLLoadScheduler(
    std::string threadName, int maximumThreads, int maximumPerHost, double idleThreadSeconds)
    : state_(std::make_shared<State>(std::move(threadName), maximumThreads, maximumPerHost, idleThreadSeconds))
{
}

URLLoadScheduler::Ticket URLLoadScheduler::add(Load load)
{
    auto& state = *state_;
    std::unique_lock lock(state.mutex);
    auto ticket = state.nextTicket++;
    auto host = state.hosts.try_emplace(keyOf(load.origin)).first;
    ++host->second.waiting;
    state.waiting.push_back({ ticket, host, deadlineAfter(load.timeout), std::move(load) });
    // Whatever waited before has no room: this load either starts now or waits too.
    auto admitted = state.takeNext();
    if (!admitted) {
        state.watchWaiting(state_);
        return ticket;
    }
    lock.unlock();
    start(state_, std::move(*admitted));
    return ticket;
}

bool URLLoadScheduler::withdraw(Ticket ticket)
{
    auto& state = *state_;
    std::optional<Load> withdrawn;
    {
        std::lock_guard lock(state.mutex);
        auto at = std::find_if(
            state.waiting.begin(), state.waiting.end(), [&](const auto& load) { return load.ticket == ticket; });
        if (at == state.waiting.end())
            return false;
        withdrawn = std::move(at->load);
        --at->host->second.waiting;
        state.forgetIfIdle(at->host);
        state.waiting.erase(at);
        state.waitingChanged.notify_all();
    }
    // What the load holds goes outside the lock: it may be the last hold on its connection.
    return true;
}

void URLLoadScheduler::start(const std::shared_ptr<State>& state, Admitted admitted)
{
    auto fail = admitted.load.fail;
    auto host = admitted.host;
    bool taken = state->threads.run([state, admitted = std::move(admitted)] {
        double left = secondsUntil(admitted.deadline);
        if (left > 0)
            admitted.load.run(left);
        else
            admitted.load.fail(URLError::timedOut);
        finished(state, admitted);
    });
    if (taken)
        return;
    {
        std::lock_guard lock(state->mutex);
        --host->second.running;
        --state->running;
        state->forgetIfIdle(host);
    }
    fail(URLError::resourceUnavailable);
}

void URLLoadScheduler::finished(const std::shared_ptr<State>& state, const Admitted& admitted)
{
    std::optional<Admitted> next;
    {
        std::lock_guard lock(state->mutex);
        --admitted.host->second.running;
        --state->running;
        state->forgetIfIdle(admitted.host);
        next = state->takeNext();
    }
    // From a thread of the pool, which takes the next load itself when no other thread can.
    if (next)
        start(state, std::move(*next));
}

void URLLoadScheduler::watch(const std::shared_ptr<State>& state)
{
    Thread::setName("URL time-outs");
    std::unique_lock lock(state->mutex);
    while (!state->waiting.empty()) {
        auto now = Clock::now();
        auto expired = std::stable_partition(
            state->waiting.begin(), state->waiting.end(), [&](const auto& load) { return load.deadline > now; });
        if (expired == state->waiting.end()) {
            auto earliest = std::min_element(
                state->waiting.begin(), state->waiting.end(), [](const auto& a, const auto& b) {
                    return a.deadline < b.deadline;
                })->deadline;
            state->waitingChanged.wait_until(lock, earliest);
            continue;
        }
        std::vector<Load> failing;
        for (auto at = expired; at != state->waiting.end(); ++at) {
            failing.push_back(std::move(at->load));
            --at->host->second.waiting;
            state->forgetIfIdle(at->host);
        }
        state->waiting.erase(expired, state->waiting.end());
        lock.unlock();
        for (const auto& load : failing)
            load.fail(URLError::timedOut);
        failing.clear();
        lock.lock();
    }
    state->watching = false;
}

}
