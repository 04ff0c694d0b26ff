#pragma once

#include "Support/MainLoop.h"

#include <chrono>
#include <future>

// Serves on the main run loop while a client on another thread runs, then hands back what it
// produced.
template <typename T> T serveWhile(std::future<T>& client, double seconds = 30)
{
    pelmo::test::runMainUntil(
        [&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, seconds);
    return client.get();
}
