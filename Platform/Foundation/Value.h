#pragma once

#include "Platform/Foundation/Data.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// A property-list value. Numbers keep the width they were made with (a 16-bit number stays
// 16-bit until written to a file) and convert on read the way the handset's number objects
// do: any number reads as bool (non-zero), as any integer width (truncating toward zero,
// wrapping like a C cast) or as float/double; a string reads as a number by its leading digits.
class Value {
public:
    enum class Type { Null, Bool, Int16, Int32, Int64, Float, Double, String, Data, Date, Array, Dictionary };

    // Seconds since 1970-01-01 00:00:00 UTC.
    struct Date {
        double secondsSince1970 = 0;
        bool operator==(const Date&) const = default;
    };

    using Array = std::vector<Value>;

    // Keeps the order keys were first set in (registration tables and written files follow it).
    class Dictionary {
    public:
        Dictionary() = default;
        Dictionary(std::initializer_list<std::pair<std::string, Value>> entries);

        const Value* find(std::string_view key) const;
        Value* find(std::string_view key);
        bool contains(std::string_view key) const { return find(key) != nullptr; }
        // The value, or a null value when the key is missing; valid while the entry is.
        const Value& get(std::string_view key) const;
        void set(std::string_view key, Value value);
        bool remove(std::string_view key);

        std::size_t size() const { return keys_.size(); }
        bool empty() const { return keys_.empty(); }
        const std::vector<std::string>& keys() const { return keys_; }
        const std::string& keyAt(std::size_t index) const { return keys_[index]; }
        const Value& valueAt(std::size_t index) const { return values_[index]; }

        bool operator==(const Dictionary& other) const;

    private:
        std::optional<std::size_t> indexOf(std::string_view key) const;

        std::vector<std::string> keys_;
        std::vector<Value> values_;
    };

    Value() = default;
    template <std::same_as<bool> T>
    Value(T value)
        : storage_(value)
    {
    }
    Value(std::int16_t value)
        : storage_(value)
    {
    }
    Value(std::int32_t value)
        : storage_(value)
    {
    }
    Value(std::int64_t value)
        : storage_(value)
    {
    }
    Value(float value)
        : storage_(value)
    {
    }
    Value(double value)
        : storage_(value)
    {
    }
    Value(std::string value)
        : storage_(std::move(value))
    {
    }
    Value(std::string_view value)
        : storage_(std::string(value))
    {
    }
    Value(const char* value)
        : storage_(std::string(value))
    {
    }
    Value(platform::Data value)
        : storage_(std::move(value))
    {
    }
    Value(Date value)
        : storage_(value)
    {
    }
    Value(Array value)
        : storage_(std::move(value))
    {
    }
    Value(Dictionary value)
        : storage_(std::move(value))
    {
    }

    // Call sites that care about the stored width say it by name.
    static Value fromShort(std::int16_t value) { return Value(value); }
    static Value fromInt(std::int32_t value) { return Value(value); }
    static Value fromLong(std::int64_t value) { return Value(value); }

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const;

    bool boolValue() const;
    std::int16_t shortValue() const;
    std::int32_t intValue() const;
    std::int64_t longValue() const;
    float floatValue() const;
    double doubleValue() const;
    // Strings as they are, numbers in decimal; empty for other types.
    std::string stringValue() const;

    // The stored object when it has that type, else null.
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const platform::Data* data() const { return std::get_if<platform::Data>(&storage_); }
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Array* array() const { return std::get_if<Array>(&storage_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&storage_); }
    Array* array() { return std::get_if<Array>(&storage_); }
    Dictionary* dictionary() { return std::get_if<Dictionary>(&storage_); }

    bool operator==(const Value& other) const { return storage_ == other.storage_; }

private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, float, double, std::string,
        platform::Data, Date, Array, Dictionary>
        storage_;
};

using Dictionary = Value::Dictionary;
using Array = Value::Array;

}
