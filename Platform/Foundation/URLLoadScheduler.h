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
// The time a load waits counts toward its time-out: when it passes before a thread takes the
// load, the load fails with URLError::timedOut at once (on a thread of the scheduler's own that
// runs only while loads wait), and a load that does start is told what is left of it.
class URLLoadScheduler {
public:
    using Ticket = std::uint64_t;

    struct Load {
        HTTPOrigin origin;
        // Seconds from add() until it fails unless a thread has taken it.
        double timeout = 60;
        // On a shared thread, with the seconds left of the time-out.
        std::function<void(double secondsLeft)> run;
        // Instead of run, on whichever thread finds out: URLError::timedOut, or
        // URLError::resourceUnavailable when no thread could be had at all.
        std::function<void(int urlErrorCode)> fail;
    };

    URLLoadScheduler(std::string threadName, int maximumThreads, int maximumPerHost, double idleThreadSeconds);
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
    static void finished(const std::shared_ptr<State>& state, const Admitted& admitted);
    // The thread that fails loads whose time-out passes while they wait; it ends when none waits.
    static void watch(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}
