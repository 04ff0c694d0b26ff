#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace clients {

// Accepted sockets of a full server waiting for a place, each with the client address it came
// from. What an address holds is its places and its sockets in the line together. When a place
// frees, the first come of the addresses that hold the least takes it, so that a crowd from a few
// addresses, however long it has queued, cannot keep another address out. The line is bounded:
// past its bound, the newest of the address that holds the most leaves it, which is the newcomer
// itself when that is its address.
template <typename Socket> class WaitingLine {
public:
    struct Waiting {
        std::shared_ptr<Socket> socket;
        std::string address;
    };
    using Iterator = typename std::deque<Waiting>::iterator;
    // How many places an address holds in the server.
    using Places = std::function<std::size_t(const std::string& address)>;

    explicit WaitingLine(std::size_t bound)
        : bound_(bound)
    {
    }

    // Puts a newcomer at the end of the line. Gives back the socket that had to leave it to keep
    // the bound, if any, for the caller to close.
    std::shared_ptr<Socket> add(std::shared_ptr<Socket> socket, std::string address, const Places& places)
    {
        auto& [key, count] = *counts_.try_emplace(address, 0).first;
        ++count;
        const std::string* crowded = &key;
        line_.push_back({ std::move(socket), std::move(address) });
        if (line_.size() <= bound_)
            return nullptr;
        // On a tie the newcomer leaves, not one that came before it.
        std::size_t most = held(*crowded, places);
        for (const auto& [candidate, waiting] : counts_) {
            if (const std::size_t holds = waiting + places(candidate); holds > most) {
                most = holds;
                crowded = &candidate;
            }
        }
        auto newest = std::find_if(
            line_.rbegin(), line_.rend(), [&](const Waiting& waiting) { return waiting.address == *crowded; });
        return take(std::prev(newest.base())).socket;
    }

    // The next to be let in. The line must not be empty.
    Iterator first(const Places& places)
    {
        auto next = line_.begin();
        std::size_t least = held(next->address, places);
        for (auto it = std::next(next); it != line_.end() && least > 1; ++it) {
            if (const std::size_t holds = held(it->address, places); holds < least) {
                next = it;
                least = holds;
            }
        }
        return next;
    }

    // The waiting in the order they are to be let in. Taking one out of the line spends the order.
    std::vector<Iterator> inTurn(const Places& places)
    {
        std::vector<std::pair<std::size_t, Iterator>> order;
        order.reserve(line_.size());
        for (auto it = line_.begin(); it != line_.end(); ++it)
            order.emplace_back(held(it->address, places), it);
        std::stable_sort(
            order.begin(), order.end(), [](const auto& one, const auto& other) { return one.first < other.first; });
        std::vector<Iterator> turns;
        turns.reserve(order.size());
        for (const auto& [held, it] : order)
            turns.push_back(it);
        return turns;
    }

    Waiting take(Iterator waiting)
    {
        Waiting taken = std::move(*waiting);
        line_.erase(waiting);
        auto count = counts_.find(taken.address);
        if (--count->second == 0)
            counts_.erase(count);
        return taken;
    }

    void clear()
    {
        line_.clear();
        counts_.clear();
    }

    bool empty() const { return line_.empty(); }
    std::size_t size() const { return line_.size(); }
    std::size_t from(const std::string& address) const
    {
        auto count = counts_.find(address);
        return count == counts_.end() ? 0 : count->second;
    }

    // Whether an address with someone waiting passes `test`.
    bool anyAddress(const std::function<bool(const std::string& address)>& test) const
    {
        return std::any_of(counts_.begin(), counts_.end(), [&](const auto& count) { return test(count.first); });
    }

private:
    std::size_t held(const std::string& address, const Places& places) const { return from(address) + places(address); }

    const std::size_t bound_;
    std::deque<Waiting> line_;
    std::unordered_map<std::string, std::size_t> counts_;
};

}
