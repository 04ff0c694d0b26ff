#pragma once

#include "Platform/Foundation/HTTPClientConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Hands URL loads the few threads they share. At most maximumThreads loads run at once, and at
// most maximumPerHost of them to one origin (scheme, host and port: a load redirected elsewhere
// keeps its first origin's place), so that a host that answers slowly, trickles or never answers
// holds its share of the threads and no more while others are served. Otherwise loads start in the
// order they came.
//
// The time a load waits counts toward its time-out while nothing of its origin moves: a load of
// the origin that ends answered starts its count again, so that a load behind loads that are being
// answered waits its turn however long the queue, and one behind a host that answers nothing fails
// at its time-out. When that passes before a thread takes the load, the load fails with
// URLError::timedOut at once (on a thread of the scheduler's own that runs only while loads wait),
// and a load that does start is told what is left of it.
class URLLoadScheduler {
public:
    using Ticket = std::uint64_t;

    // The clock the waits are measured on: the real one, which the connections' own time-outs
    // keep, or the platform's, which a test can make virtual.
    enum class Timekeeping { Real, Platform };

    struct Load {
        HTTPOrigin origin;
        // Seconds without a move of its origin until it fails unless a thread has taken it.
        double timeout = 60;
        // On a shared thread, with the seconds left of the time-out; answers whether its server
        // answered, which is what tells the loads waiting for its origin that it moves.
        std::function<bool(double secondsLeft)> run;
        // Instead of run, on whichever thread finds out: URLError::timedOut, or
        // URLError::resourceUnavailable when no thread could be had at all.
        std::function<void(int urlErrorCode)> fail;
    };

    URLLoadScheduler(std::string threadName, int maximumThreads, int maximumPerHost, double idleThreadSeconds,
        Timekeeping timekeeping = Timekeeping::Real);
    URLLoadScheduler(const URLLoadScheduler&) = delete;
    URLLoadScheduler& operator=(const URLLoadScheduler&) = delete;

    // Runs the load when a thread and its origin's share allow, else queues it. Exactly one of its
    // run and fail is called, unless it is withdrawn first.
    Ticket add(Load load);
    // A load still waiting leaves the queue, neither run nor failed: true. False when it has
    // already been started or failed (or the ticket is unknown).
    bool withdraw(Ticket ticket);

private:
    struct State;
    struct Admitted;
    // Gives the admitted load to a thread, or fails it when none can be had.
    static void start(const std::shared_ptr<State>& state, Admitted admitted);
    // On the load's thread, once it has run: its place goes to the next load that may have it.
    static void finished(const std::shared_ptr<State>& state, const Admitted& admitted, bool answered);
    // The thread that fails loads whose time-out passes while they wait; it ends when none waits.
    static void watch(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}
