#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Timer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace clients {

// The give-way half of admission, shared by both WiFi servers beside their WaitingLine, on the
// platform's clock: which place a newcomer may take, and when to look at the waiting again.
//
// A place says from when it may be closed for a newcomer (givesWayFrom): a connection idle for a
// moment, one whose request or command has been coming for a few seconds, or one whose
// connections have moved too little for a few seconds (see MovementMeter), whatever it is doing.
// The earliest goes first. While its owner runs, every place is asked to note what it has moved
// twice a second (noteMovement), so that one that stopped long ago may go at once.
//
// Place needs `std::optional<platform::Clock::TimePoint> givesWayFrom() const` and
// `void noteMovement(platform::Clock::TimePoint now)`.
template <typename Place> class GivingWay {
public:
    using TimePoint = platform::Clock::TimePoint;
    using Visitor = std::function<void(Place& place, const std::string& address)>;
    // Shows the visitor every place the server holds, with the client address it serves.
    using Places = std::function<void(const Visitor& visitor)>;

    static constexpr double sampleInterval = 0.5;

    // `turn` lets in whoever waits and can get a place now; it ends with scheduleNextTurn.
    GivingWay(Places places, std::function<void()> turn)
        : places_(std::move(places))
        , turn_(std::move(turn))
    {
    }

    // On the run loop whose clock the places' times are read on.
    void start()
    {
        sampler_ = platform::Timer::schedule(sampleInterval, platform::Timer::Repeats::Yes, [this] { sample(); });
    }

    void stop()
    {
        sampler_.reset();
        nextTurn_.reset();
    }

    // The place of `address` ("" for any) that may give way first, when it may now.
    Place* firstToGiveWayNow(const std::string& address) const
    {
        auto [first, from] = firstToGiveWay(address);
        return first && *from <= platform::Clock::now() ? first : nullptr;
    }

    // Comes back to the waiting when the first place that is not yet free to go will be. One free
    // to go now that no one waiting can use stays so until a place frees or someone comes, which
    // brings the waiting back anyway.
    void scheduleNextTurn(bool someoneWaits)
    {
        if (!someoneWaits) {
            nextTurn_.reset();
            return;
        }
        if (auto [first, from] = firstToGiveWay("", platform::Clock::now()); first)
            scheduleTurnAt(*from);
    }

    // Told of a place that may give way from `from` while someone waits: the waiting are looked at
    // then, or on the next turn of the loop when that time has come, never inside the place's call.
    void placeMayGiveWayFrom(TimePoint from) { scheduleTurnAt(from); }

private:
    // The place of `address` ("" for any) that may give way first (of those that may only after
    // `after`, when given), and from when.
    std::pair<Place*, std::optional<TimePoint>> firstToGiveWay(
        const std::string& address, std::optional<TimePoint> after = std::nullopt) const
    {
        Place* first = nullptr;
        std::optional<TimePoint> firstFrom;
        places_([&](Place& place, const std::string& from) {
            if (!address.empty() && from != address)
                return;
            auto givesWay = place.givesWayFrom();
            if (givesWay && (!after || *givesWay > *after) && (!firstFrom || *givesWay < *firstFrom)) {
                first = &place;
                firstFrom = givesWay;
            }
        });
        return { first, firstFrom };
    }

    void scheduleTurnAt(TimePoint at)
    {
        if (nextTurn_ && nextTurnAt_ <= at)
            return;
        nextTurnAt_ = at;
        double seconds = std::max(0.0, platform::Clock::seconds(at - platform::Clock::now()));
        nextTurn_ = platform::Timer::schedule(seconds, platform::Timer::Repeats::No, [this] {
            nextTurn_.reset();
            turn_();
        });
    }

    void sample()
    {
        const auto now = platform::Clock::now();
        places_([now](Place& place, const std::string&) { place.noteMovement(now); });
    }

    Places places_;
    std::function<void()> turn_;
    std::unique_ptr<platform::Timer> sampler_;
    // Set while someone waits for a place that is not yet free to go.
    std::unique_ptr<platform::Timer> nextTurn_;
    TimePoint nextTurnAt_;
};

}
