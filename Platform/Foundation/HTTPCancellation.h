#pragma once

#include <functional>
#include <map>
#include <mutex>

namespace platform {

// Lets another thread stop a request's blocking connection calls: the call under way (a name
// look-up, connect, handshake, read or write) and every later one return operation_aborted at once.
// Shared between the thread that may cancel and the connection doing the work.
class HTTPCancellation {
public:
    // Safe from any thread; cancelling twice does nothing more.
    void cancel();
    bool isCancelled() const;

    // For the transport: `stop` runs on cancel (at once when already cancelled), on the cancelling
    // thread, until detached. Detaching waits for a `stop` under way, so none runs afterwards.
    int attach(std::function<void()> stop);
    void detach(int id);

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    int nextId_ = 0;
    std::map<int, std::function<void()>> stops_;
};

}
