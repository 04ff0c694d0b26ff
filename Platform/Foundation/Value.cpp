/*
 * Implements a property-list Value's conversions and its Dictionary. Dictionary keeps keys and
 * values in parallel vectors in insertion order, searched linearly, so set() on an existing key
 * keeps its place and remove() closes the gap in both. Accessors switch on the stored type and
 * convert leniently: strings are parsed from their leading text, floating values saturate to the
 * int64 range, and other types give 0 or empty text.
 */
#include "Platform/Foundation/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// A C cast from an out-of-range double is undefined; the handset saturates, so do we.
std::int64_t saturatingInt64(double value)
{
    // NaN has no integer, so it gives 0; 9.2233720368547758e18 is 2^63, the first double past the
    // int64 maximum.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::string_view trimmedLeft(std::string_view text)
{
    while (
        !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    return text;
}

std::int64_t leadingInteger(std::string_view text)
{
    text = trimmedLeft(text);
    // from_chars takes a leading minus but not a plus, so the plus is dropped: "  +42px" gives 42,
    // and text with no digits leaves result at 0.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t result = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    // An over-long number saturates by its sign: "-99999999999999999999" gives the int64 minimum.
    if (error == std::errc::result_out_of_range)
        return !text.empty() && text.front() == '-' ? std::numeric_limits<std::int64_t>::min()
                                                    : std::numeric_limits<std::int64_t>::max();
    return result;
}

double leadingDouble(std::string_view text)
{
    // strtod needs a terminated string, which a string_view need not be, hence the copy; text with
    // no number gives 0.0.
    std::string copy(trimmedLeft(text));
    return std::strtod(copy.c_str(), nullptr);
}

// "YES", "true", "1", "+2", "0003" are true; "NO", "0", "" and anything else are false.
bool stringTruth(std::string_view text)
{
    // Sign and leading zeros are skipped before the first remaining character decides: "-0" and
    // "000" are false, "-7" and "yes" true.
    text = trimmedLeft(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    char first = text.front();
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

template <typename T> std::string shortestText(T number)
{
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back to the same value, e.g. 0.1f
    // gives "0.1"; on error the result is empty.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}

Value::Dictionary::Dictionary(std::initializer_list<std::pair<std::string, Value>> entries)
{
    for (const auto& [key, value] : entries)
        set(key, value);
}

std::optional<std::size_t> Value::Dictionary::indexOf(std::string_view key) const
{
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key)
            return i;
    }
    return std::nullopt;
}

const Value* Value::Dictionary::find(std::string_view key) const
{
    auto index = indexOf(key);
    return index ? &values_[*index] : nullptr;
}

Value* Value::Dictionary::find(std::string_view key)
{
    auto index = indexOf(key);
    return index ? &values_[*index] : nullptr;
}

const Value& Value::Dictionary::get(std::string_view key) const
{
    static const Value null;
    const Value* value = find(key);
    return value ? *value : null;
}

void Value::Dictionary::set(std::string_view key, Value value)
{
    if (auto index = indexOf(key)) {
        values_[*index] = std::move(value);
        return;
    }
    keys_.emplace_back(key);
    values_.push_back(std::move(value));
}

bool Value::Dictionary::remove(std::string_view key)
{
    auto index = indexOf(key);
    if (!index)
        return false;
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(*index));
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(*index));
    return true;
}

// Equal when they hold the same entries, whatever the order.
bool Value::Dictionary::operator==(const Dictionary& other) const
{
    // Keys are unique within each dictionary, so equal sizes plus every key found with an equal
    // value means the same entries.
    if (size() != other.size())
        return false;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const Value* theirs = other.find(keys_[i]);
        if (!theirs || !(*theirs == values_[i]))
            return false;
    }
    return true;
}

bool Value::isNumber() const
{
    switch (type()) {
    case Type::Bool:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
    case Type::Float:
    case Type::Double:
        return true;
    default:
        return false;
    }
}

std::int64_t Value::longValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(storage_) ? 1 : 0;
    case Type::Int16:
        return std::get<std::int16_t>(storage_);
    case Type::Int32:
        return std::get<std::int32_t>(storage_);
    case Type::Int64:
        return std::get<std::int64_t>(storage_);
    case Type::Float:
        // Floating values truncate toward zero within range: 2.9 gives 2, -2.9 gives -2.
        return saturatingInt64(std::get<float>(storage_));
    case Type::Double:
        return saturatingInt64(std::get<double>(storage_));
    case Type::String:
        return leadingInteger(std::get<std::string>(storage_));
    default:
        return 0;
    }
}

std::int32_t Value::intValue() const
{
    // The narrowing cast keeps the low bits under C++20's modular conversion: 4294967297 becomes
    // 1.
    return static_cast<std::int32_t>(longValue());
}

std::int16_t Value::shortValue() const
{
    return static_cast<std::int16_t>(longValue());
}

double Value::doubleValue() const
{
    switch (type()) {
    case Type::Float:
        return std::get<float>(storage_);
    case Type::Double:
        return std::get<double>(storage_);
    case Type::String:
        return leadingDouble(std::get<std::string>(storage_));
    default:
        // Booleans and integers go through longValue, so true gives 1.0.
        return static_cast<double>(longValue());
    }
}

float Value::floatValue() const
{
    return static_cast<float>(doubleValue());
}

bool Value::boolValue() const
{
    switch (type()) {
    case Type::Float:
    case Type::Double:
        // Floating values are compared with zero, so 0.5 is true where longValue would truncate it
        // to 0, and NaN is true.
        return doubleValue() != 0.0;
    case Type::String:
        return stringTruth(std::get<std::string>(storage_));
    default:
        return longValue() != 0;
    }
}

std::string Value::stringValue() const
{
    switch (type()) {
    case Type::String:
        return std::get<std::string>(storage_);
    case Type::Float:
        return shortestText(std::get<float>(storage_));
    case Type::Double:
        return shortestText(std::get<double>(storage_));
    default:
        // Booleans count as numbers and print as "1" or "0"; other non-number types give empty
        // text.
        return isNumber() ? std::to_string(longValue()) : std::string();
    }
}

}
