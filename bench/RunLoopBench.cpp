// What the run loop costs over the Asio context it is built on, and how fast its other paths
// are. RunLoopPost against RawAsioPost is the overhead ratio of our posted calls.
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Foundation/VirtualClock.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int callsPerRound = 1000;

void RawAsioPost(benchmark::State& state)
{
    asio::io_context context;
    auto guard = asio::make_work_guard(context);
    for (auto _ : state) {
        int ran = 0;
        for (int i = 0; i < callsPerRound; ++i)
            asio::post(context, [&] { ++ran; });
        while (ran < callsPerRound)
            context.run_one();
    }
    state.SetItemsProcessed(state.iterations() * callsPerRound);
}
BENCHMARK(RawAsioPost);

void RunLoopPost(benchmark::State& state)
{
    auto& loop = platform::RunLoop::main();
    for (auto _ : state) {
        int ran = 0;
        for (int i = 0; i < callsPerRound; ++i)
            loop.post([&] { ++ran; });
        loop.runUntil([&] { return ran == callsPerRound; }, 60);
    }
    state.SetItemsProcessed(state.iterations() * callsPerRound);
}
BENCHMARK(RunLoopPost);

// One call handed to a worker's loop and waited for: the hand-off the upload jobs make.
void PerformAndWaitRoundTrip(benchmark::State& state)
{
    std::shared_ptr<platform::RunLoop> worker;
    std::atomic<bool> ready = false, done = false;
    std::thread thread([&] {
        worker = platform::RunLoop::current().handle();
        ready = true;
        platform::RunLoop::current().runUntil([&] { return done.load(); }, 600);
    });
    while (!ready)
        std::this_thread::yield();
    for (auto _ : state)
        worker->performAndWait([] {});
    done = true;
    thread.join();
}
BENCHMARK(PerformAndWaitRoundTrip)->UseRealTime();

// Timers spread over ten virtual minutes, all fired by one step.
void VirtualTimers(benchmark::State& state)
{
    platform::VirtualClock clock;
    for (auto _ : state) {
        int fired = 0;
        std::vector<std::unique_ptr<platform::Timer>> timers;
        for (int i = 0; i < callsPerRound; ++i)
            timers.push_back(
                platform::Timer::schedule(0.6 * (i % 997 + 1), platform::Timer::Repeats::No, [&] { ++fired; }));
        platform::RunLoop::main().runFor(600);
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * callsPerRound);
}
BENCHMARK(VirtualTimers);

void NotificationToTenObservers(benchmark::State& state)
{
    // As long as the media store's names, so that a copy of the name would allocate.
    constexpr std::string_view name = "BenchmarkedSaveNotification";
    platform::NotificationCenter center;
    int heard = 0;
    std::vector<platform::NotificationToken> tokens;
    for (int i = 0; i < 10; ++i)
        tokens.push_back(center.addObserver(name, nullptr, [&](const platform::Notification&) { ++heard; }));
    for (auto _ : state)
        center.post(name, &heard);
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(NotificationToTenObservers);

}

BENCHMARK_MAIN();
