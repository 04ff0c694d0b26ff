#pragma once

#include <asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <future>

// Turns the io_context until `done` holds, at most `seconds`; false on time-out.
inline bool serveUntil(asio::io_context& context, const std::function<bool()>& done, double seconds = 20)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        context.restart();
        context.run_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Serves while a client on another thread runs, then hands back what it produced.
template <typename T> T serveWhile(asio::io_context& context, std::future<T>& client, double seconds = 30)
{
    serveUntil(
        context, [&] { return client.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, seconds);
    return client.get();
}
