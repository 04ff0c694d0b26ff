#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What each setting may hold: the values its settings screen offers or, for a key no screen
// writes, what its writer stores. Values from outside are held to these ranges: a text given
// for a key (the simulator's `setting`) becomes the value its screen would have stored, or is
// refused with what the key takes; a reader that must not act on a value out of range (the
// settings file may come from another program or an older version) gets the key's default.
class VKSettingValues {
public:
    enum class Kind {
        // "on" or "off".
        Switch,
        // A whole number from `least` to `most`.
        Integer,
        // A number from `least` to `most`, in steps of `step` from `least` (any, when 0), stored as
        // a float number.
        Decimal,
        // Up to `most` characters (at least `least`), none of them a control character.
        Text,
        // An http or https address, or empty for none.
        Address,
        // The lock password: up to `most` characters, kept only as its hash; empty for none.
        Password,
        // A dictionary or an array that only a screen writes; `takes` names it.
        Collection,
    };
    // How a switch or a number is stored, as its screen stores it.
    enum class Stored { Boolean, Short, Int, Long, Float };

    struct Range {
        Kind kind = Kind::Text;
        double least = 0;
        double most = 0;
        double step = 0;
        Stored stored = Stored::Long;
        std::string_view takes;
    };

    // Account names, tokens, application keys and service addresses, in characters.
    static constexpr double longestText = 1024;
    static constexpr double longestAddress = 2048;

    static constexpr Range onOff(Stored stored = Stored::Boolean) { return { Kind::Switch, 0, 0, 0, stored, {} }; }
    static constexpr Range whole(double least, double most, Stored stored)
    {
        return { Kind::Integer, least, most, 0, stored, {} };
    }
    static constexpr Range decimal(double least, double most, double step)
    {
        return { Kind::Decimal, least, most, step, Stored::Float, {} };
    }
    static constexpr Range text(double least, double most) { return { Kind::Text, least, most, 0, Stored::Long, {} }; }
    static constexpr Range address(double most) { return { Kind::Address, 0, most, 0, Stored::Long, {} }; }
    static constexpr Range password(double most) { return { Kind::Password, 0, most, 0, Stored::Long, {} }; }
    static constexpr Range collection(std::string_view takes)
    {
        return { Kind::Collection, 0, 0, 0, Stored::Long, takes };
    }

    // The range of one of the application's own keys (VKSettingsKeys); none for another key.
    static std::optional<Range> rangeOf(std::string_view key);
    // What a key of that range takes, for a message: "a whole number from 2 to 10".
    static std::string takes(const Range& range);
    // The value `text` stands for, stored as the key's screen stores it; none when the range does
    // not hold it. A password stays the text typed: VKLockPassword keeps only its hash.
    static std::optional<platform::Value> parse(const Range& range, std::string_view text);

    // Stores the value `text` stands for under one of the application's own keys, as `setting`
    // does; false, changing nothing, when the key's range does not hold it. Every path that keeps a
    // typed or received text goes through here, so a screen never keeps what `setting` refuses.
    // Not for the lock password, which VKLockPassword keeps as a hash.
    [[nodiscard]] static bool storeText(std::string_view key, std::string_view text);

    // The stored number when the key's range holds it (finite, within its bounds, on its steps),
    // else the key's registered default.
    static std::int64_t boundedInteger(std::string_view key);
    static double boundedDecimal(std::string_view key);
};
