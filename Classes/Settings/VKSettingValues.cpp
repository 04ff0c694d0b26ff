/*
 * Holds one Range per application key in a constant table and uses it for two jobs: turning typed
 * text into the stored value, and checking numbers read back from the user defaults. rangeOf
 * searches the table in order. parse branches on the range's kind to the number, text or address
 * checks and builds the Value at the width the key's screen uses. storeText chains rangeOf, parse
 * and the store. boundedInteger and boundedDecimal read through storedNumber and fall back to the
 * registered default when the value is missing, not a number, out of bounds or off its steps.
 */
#include "Classes/Settings/VKSettingValues.h"

#include "Classes/Settings/VKDefaultSettings.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/UnicodeText.h"
#include "Platform/Foundation/UserDefaults.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

using Kind = VKSettingValues::Kind;
using Range = VKSettingValues::Range;
using Stored = VKSettingValues::Stored;

namespace {

// The top of a signed 32-bit number, 2147483647, kept as a double so that it can bound any range.
constexpr double largestInt = std::numeric_limits<std::int32_t>::max();
// A one-line stamp at the bottom of a photo.
constexpr double longestCopyright = 100;
constexpr double longestPassword = 64;
// The colour boxes of the copyright and date screens.
constexpr double lastColorBox = 5;
// The video filters of FiltersTable.plist; 0 is none.
constexpr double lastVideoFilter = 12;

// Ranges shared by many keys; onOff stores a bool unless a key asks for another width.
constexpr Range onOff = VKSettingValues::onOff();
constexpr Range address = VKSettingValues::address(VKSettingValues::longestAddress);
constexpr Range accountText = VKSettingValues::text(0, VKSettingValues::longestText);

constexpr Range whole(double least, double most, Stored stored)
{
    return VKSettingValues::whole(least, most, stored);
}

constexpr Range collection(std::string_view takes)
{
    return VKSettingValues::collection(takes);
}

namespace Key = VKSettingsKeys;

// Sized by AllKeys: one entry too many fails to compile, and one too few leaves some key without
// an entry, which the static_assert below catches. With a name listed twice, rangeOf takes the
// first.
constexpr std::array<std::pair<std::string_view, Range>, Key::AllKeys.size()> ranges { {
    { Key::CopyrightText, VKSettingValues::text(1, longestCopyright) },
    { Key::CopyrightColorTag, whole(0, lastColorBox, Stored::Int) },
    { Key::CopyrightColor, collection("a colour, chosen with a colour box of the Copyright screen") },
    { Key::TimerLimit, whole(2, 10, Stored::Short) },
    { Key::BurstModeLimit, whole(3, 15, Stored::Short) },
    { Key::ResolutionIndex, whole(0, 2, Stored::Short) },
    { Key::ToggleDate, onOff },
    { Key::DateFormatIndex, whole(0, 1, Stored::Short) },
    { Key::DateColorTag, whole(0, lastColorBox, Stored::Short) },
    { Key::DateColor, collection("a colour, chosen with a colour box of the Date screen") },
    { Key::DocumentKey, whole(0, largestInt, Stored::Long) },
    { Key::ToggleAntiShake, onOff },
    { Key::ToggleAutoSave, onOff },
    { Key::Password, VKSettingValues::password(longestPassword) },
    { Key::QualityKey, whole(0, 1, Stored::Short) },
    { Key::ToggleAudioCaptureKey, onOff },
    { Key::TimeLapseVideoEnabledKey, VKSettingValues::onOff(Stored::Int) },
    { Key::TimeLapseDurationKey, VKSettingValues::decimal(0.5, 2.0, 0.5) },
    { Key::SelectedTags, collection("tags, chosen on the Tags screen") },
    { Key::ShowDefaultCamera, VKSettingValues::onOff(Stored::Short) },
    { Key::BurstModeState, onOff },
    { Key::TimerModeState, onOff },
    { Key::GridlineState, onOff },
    { Key::BigButtonState, onOff },
    { Key::TagState, onOff },
    { Key::GeoTagState, onOff },
    { Key::VideoFilterKey, whole(0, lastVideoFilter, Stored::Int) },
    { Key::LEDFlashMode, whole(0, 2, Stored::Short) },
    { Key::SwapCameraMode, whole(0, 2, Stored::Short) },
    { Key::CurrentApplicationVersionNumber, VKSettingValues::decimal(0, largestInt, 0) },
    { Key::Version, whole(0, largestInt, Stored::Int) },
    { Key::FlickrAuthToken, accountText },
    { Key::PicasaUsername, accountText },
    { Key::PicasaPassword, accountText },
    { Key::YTUsername, accountText },
    { Key::YTUserPassword, accountText },
    { Key::TAT, accountText },
    { Key::ShouldFollow, onOff },
    { Key::LaunchCount, whole(0, largestInt, Stored::Long) },
    { Key::GeocodingServiceURL, address },
    { Key::ProductPageURL, address },
    { Key::BingServiceURL, address },
    { Key::BingAppID, accountText },
    { Key::TwitterAPIURL, address },
    { Key::TwitterOAuthURL, address },
    { Key::TwitPicAPIURL, address },
    { Key::TwitVidAPIURL, address },
    { Key::TwitterFollowAccount, accountText },
    { Key::TwitterConsumerKey, accountText },
    { Key::TwitterConsumerSecret, accountText },
    { Key::TwitPicAPIKey, accountText },
    { Key::AppleLanguages, collection("the system's list of languages, which the application only reads") },
} };

// Runs at compile time, searching the whole table once for each key.
constexpr bool coversEveryKey()
{
    for (auto key : Key::AllKeys) {
        bool found = false;
        for (const auto& entry : ranges)
            found = found || entry.first == key;
        if (!found)
            return false;
    }
    return true;
}
static_assert(coversEveryKey(), "every key the application reads or writes has its range");

// Whole text only, as a person writes a number: no blanks, no "inf" or "nan".
std::optional<double> parsedDecimal(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading '+' or blank, the end check refuses "1.5x", and isfinite is
    // needed because from_chars accepts "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parsedInteger(std::string_view text)
{
    std::int64_t value = 0;
    // Read into 64 bits, so 3000000000 parses and then fails within rather than overflowing; past
    // 64 bits from_chars itself fails.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool within(const Range& range, double value)
{
    // Both bounds are inclusive: for TimerLimit, 2 and 10 pass and 11 fails.
    return std::isfinite(value) && value >= range.least && value <= range.most;
}

bool onStep(const Range& range, double value)
{
    if (range.step == 0)
        return true;
    const double steps = (value - range.least) / range.step;
    // Counts steps from least and allows for rounding drift: for 0.5 to 2 in steps of 0.5, 1.5
    // gives 2 steps and passes, while 1.2 gives 1.4 and fails.
    return std::abs(steps - std::round(steps)) < 1e-9;
}

// Characters, not bytes: a UTF-8 continuation byte belongs to the character before it.
std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

// A text field gives no control characters, and a settings file cannot hold bytes that are not
// UTF-8 or characters XML leaves out.
bool fitsText(std::string_view text, double least, double most)
{
    if (!platform::UnicodeText::isXMLText(text))
        return false;
    for (unsigned char byte : text) {
        // Refuses the C0 controls and DEL, tab and newline among them; bytes from 0x80 up pass as
        // parts of UTF-8 characters.
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    // A limit of 100 characters admits 100 two-byte letters, though they take 200 bytes.
    const auto length = static_cast<double>(characters(text));
    return length >= least && length <= most;
}

bool isAddress(std::string_view text)
{
    if (text.empty())
        return true;
    // Only the scheme prefix and the absence of spaces are checked.
    return (text.starts_with("http://") || text.starts_with("https://")) && text.find(' ') == std::string_view::npos;
}

platform::Value storedWhole(Stored how, std::int64_t number)
{
    // Callers check the range before this point, so each cast gets a value its width holds; the
    // widest short range, BurstModeLimit, ends at 15.
    switch (how) {
    case Stored::Boolean:
        return platform::Value(number != 0);
    case Stored::Short:
        return platform::Value::fromShort(static_cast<std::int16_t>(number));
    case Stored::Int:
        return platform::Value::fromInt(static_cast<std::int32_t>(number));
    case Stored::Float:
        return platform::Value(static_cast<float>(number));
    case Stored::Long:
        // A long falls through to the final return.
        break;
    }
    return platform::Value::fromLong(number);
}

// The shortest text that reads back as the number: "0.5", "2147483647".
std::string shortest(double number)
{
    std::array<char, 32> buffer {};
    // Fixed notation keeps 2147483647 whole rather than in exponent form; the shortest round-trip
    // digits give "0.5". An error gives the empty text.
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

// "0.5, 1, 1.5 or 2"
std::string steps(const Range& range)
{
    std::string list;
    // Rounded to absorb division drift: 0.5 to 2 in steps of 0.5 gives 3, and so the text "0.5, 1,
    // 1.5 or 2".
    const auto count = static_cast<int>(std::round((range.most - range.least) / range.step));
    for (int i = 0; i <= count; ++i)
        list += (i == 0 ? "" : i == count ? " or " : ", ") + shortest(range.least + i * range.step);
    return list;
}

std::optional<platform::Value> parseNumber(const Range& range, std::string_view text)
{
    // Whole numbers keep their exact 64-bit value for storage; only the bounds check goes through
    // double.
    if (range.kind == Kind::Integer) {
        auto value = parsedInteger(text);
        if (!value || !within(range, static_cast<double>(*value)))
            return std::nullopt;
        return storedWhole(range.stored, *value);
    }
    auto value = parsedDecimal(text);
    if (!value || !within(range, *value) || !onStep(range, *value))
        return std::nullopt;
    // Decimal ranges always store a float, as decimal() sets.
    return platform::Value(static_cast<float>(*value));
}

// The stored number when the range holds it.
std::optional<double> storedNumber(std::string_view key)
{
    const auto range = VKSettingValues::rangeOf(key);
    const auto value = platform::UserDefaults::standard().objectForKey(key);
    // Integer ranges have step 0, so for them onStep always passes and only the bounds count.
    if (!range || !value.isNumber() || !within(*range, value.doubleValue()) || !onStep(*range, value.doubleValue()))
        return std::nullopt;
    return value.doubleValue();
}

}

std::optional<Range> VKSettingValues::rangeOf(std::string_view key)
{
    // Searches in table order; the first entry with the name wins.
    for (const auto& [name, range] : ranges) {
        if (name == key)
            return range;
    }
    return std::nullopt;
}

std::string VKSettingValues::takes(const Range& range)
{
    switch (range.kind) {
    case Kind::Switch:
        return "on or off";
    case Kind::Integer:
        return "a whole number from " + shortest(range.least) + " to " + shortest(range.most);
    case Kind::Decimal:
        // With a step, the list of allowed values; with none, only the bounds, as for
        // CurrentApplicationVersionNumber.
        return range.step > 0 ? steps(range) : "a number from " + shortest(range.least) + " to " + shortest(range.most);
    case Kind::Text:
        return (range.least > 0 ? "a text of " + shortest(range.least) + " to " : "a text of up to ")
            + shortest(range.most) + " characters, none of them a control character";
    case Kind::Address:
        return "an http:// or https:// address without blanks, or \"\" for none";
    case Kind::Password:
        return "a password of up to " + shortest(range.most) + " characters, or \"\" for none";
    case Kind::Collection:
        break;
    }
    // A collection is described by the text its table entry gives.
    return std::string(range.takes);
}

std::optional<platform::Value> VKSettingValues::parse(const Range& range, std::string_view text)
{
    switch (range.kind) {
    case Kind::Switch:
        if (text != "on" && text != "off")
            return std::nullopt;
        // At the width the key's screen uses: "on" for ShowDefaultCamera becomes the short 1, and
        // for ToggleDate it becomes true.
        return storedWhole(range.stored, text == "on" ? 1 : 0);
    case Kind::Integer:
    case Kind::Decimal:
        return parseNumber(range, text);
    case Kind::Text:
    // A password is checked like a text but returned as typed; storeText refuses it, and
    // VKLockPassword hashes it.
    case Kind::Password:
        if (!fitsText(text, range.least, range.most))
            return std::nullopt;
        return platform::Value(text);
    case Kind::Address:
        // The least is 0, so the empty text passes both checks and stands for no address.
        if (!fitsText(text, 0, range.most) || !isAddress(text))
            return std::nullopt;
        return platform::Value(text);
    case Kind::Collection:
        // A collection cannot be given as text, so parse always refuses it.
        break;
    }
    return std::nullopt;
}

bool VKSettingValues::storeText(std::string_view key, std::string_view text)
{
    const auto range = rangeOf(key);
    // The password goes only through VKLockPassword, so it is never stored as typed here.
    if (!range || range->kind == Kind::Password)
        return false;
    auto value = parse(*range, text);
    // Nothing is written when parse refuses; otherwise the result is what setObjectForKey reports.
    return value && platform::UserDefaults::standard().setObjectForKey(std::move(*value), key);
}

std::int64_t VKSettingValues::boundedInteger(std::string_view key)
{
    if (auto number = storedNumber(key))
        return static_cast<std::int64_t>(*number);
    // Built afresh from defaults(), since the store would only return the same out-of-range value.
    return VKDefaultSettings::defaults().get(key).longValue();
}

double VKSettingValues::boundedDecimal(std::string_view key)
{
    if (auto number = storedNumber(key))
        return *number;
    // A TimeLapseDurationKey that is out of range or off its half steps reads as its default, 1.0.
    return VKDefaultSettings::defaults().get(key).doubleValue();
}
