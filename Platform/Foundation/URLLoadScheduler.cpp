#include "Platform/Foundation/URLLoadScheduler.h"

#include "Platform/Foundation/Clock.h"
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

using TimePoint = Clock::TimePoint;

// How long the watcher sleeps on a virtual clock before it looks at the queue again: such a sleep
// is woken by the time moving, not by the queue.
constexpr auto virtualLookAgain = std::chrono::milliseconds(100);

Clock::Duration timeoutLength(double seconds)
{
    // Not above zero (a NaN among them) has passed at once; "for ever" is cut to what the clock holds.
    return Clock::duration(seconds > 0 ? seconds : 0);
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
    // When a load of it last ended answered; the waiting loads' time-outs count from then on.
    TimePoint lastMoved {};
};
using Hosts = std::map<HostKey, Host>;

}

struct URLLoadScheduler::Admitted {
    Hosts::iterator host;
    TimePoint deadline;
    Load load;
};

struct URLLoadScheduler::State {
    struct Waiting {
        Ticket ticket;
        Hosts::iterator host;
        TimePoint added;
        Clock::Duration timeout;
        Load load;

        TimePoint deadline() const { return std::max(added, host->second.lastMoved) + timeout; }
    };

    State(std::string threadName, int maximumThreads, int maximumPerHost, double idleThreadSeconds,
        Timekeeping timekeeping)
        : threads(std::move(threadName), maximumThreads, idleThreadSeconds)
        , maximumThreads(std::max(1, maximumThreads))
        , maximumPerHost(std::max(1, maximumPerHost))
        , timekeeping(timekeeping)
    {
    }

    TimePoint now() const
    {
        return timekeeping == Timekeeping::Platform ? Clock::now() : std::chrono::steady_clock::now();
    }
    // Under the lock, which it lets go while it sleeps: until `wake`, or until the queue changes.
    void sleepUntil(std::unique_lock<std::mutex>& lock, TimePoint wake);

    // Under the lock: the first waiting load whose origin has room, when a thread has.
    std::optional<Admitted> takeNext();
    void forgetIfIdle(Hosts::iterator host);
    // Under the lock: wakes the watcher, or starts it when none is there.
    void watchWaiting(const std::shared_ptr<State>& self);

    ThreadPool threads;
    const int maximumThreads;
    const int maximumPerHost;
    const Timekeeping timekeeping;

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
    Admitted admitted { next->host, next->deadline(), std::move(next->load) };
    waiting.erase(next);
    // The watcher ends with the queue, not at the deadline of a load that has left it.
    if (waiting.empty())
        waitingChanged.notify_all();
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

void URLLoadScheduler::State::sleepUntil(std::unique_lock<std::mutex>& lock, TimePoint wake)
{
    if (timekeeping == Timekeeping::Real || !Clock::isVirtual()) {
        waitingChanged.wait_until(lock, wake);
        return;
    }
    lock.unlock();
    Clock::waitUntil(wake, std::chrono::steady_clock::now() + virtualLookAgain);
    lock.lock();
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
    std::string threadName, int maximumThreads, int maximumPerHost, double idleThreadSeconds, Timekeeping timekeeping)
    : state_(
        std::make_shared<State>(std::move(threadName), maximumThreads, maximumPerHost, idleThreadSeconds, timekeeping))
{
}

URLLoadScheduler::Ticket URLLoadScheduler::add(Load load)
{
    auto& state = *state_;
    std::unique_lock lock(state.mutex);
    auto ticket = state.nextTicket++;
    auto host = state.hosts.try_emplace(keyOf(load.origin)).first;
    ++host->second.waiting;
    state.waiting.push_back({ ticket, host, state.now(), timeoutLength(load.timeout), std::move(load) });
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
        double left = Clock::seconds(admitted.deadline - state->now());
        bool answered = false;
        if (left > 0)
            answered = admitted.load.run(left);
        else
            admitted.load.fail(URLError::timedOut);
        finished(state, admitted, answered);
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

void URLLoadScheduler::finished(const std::shared_ptr<State>& state, const Admitted& admitted, bool answered)
{
    std::optional<Admitted> next;
    {
        std::lock_guard lock(state->mutex);
        if (answered)
            admitted.host->second.lastMoved = state->now();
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
        auto now = state->now();
        auto expired = std::stable_partition(
            state->waiting.begin(), state->waiting.end(), [&](const auto& load) { return load.deadline() > now; });
        if (expired == state->waiting.end()) {
            // A move of an origin only puts deadlines later: waking for the old one does no harm.
            auto earliest = std::min_element(
                state->waiting.begin(), state->waiting.end(), [](const auto& a, const auto& b) {
                    return a.deadline() < b.deadline();
                })->deadline();
            state->sleepUntil(lock, earliest);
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
