#include "Platform/Foundation/Value.h"

#include <gtest/gtest.h>

#include <limits>

using platform::Value;

namespace {

struct Conversion {
    const char* what;
    Value value;
    bool asBool;
    std::int16_t asShort;
    std::int32_t asInt;
    std::int64_t asLong;
    double asDouble;
};

}

TEST(Value, ConvertsOnReadLikeNumberObjects)
{
    const Conversion table[] = {
        { "16-bit 1", Value::fromShort(1), true, 1, 1, 1, 1.0 },
        { "16-bit 0", Value::fromShort(0), false, 0, 0, 0, 0.0 },
        { "bool YES", Value(true), true, 1, 1, 1, 1.0 },
        { "bool NO", Value(false), false, 0, 0, 0, 0.0 },
        { "float truncates", Value(3.7f), true, 3, 3, 3, double(3.7f) },
        { "negative double truncates toward zero", Value(-3.7), true, -3, -3, -3, -3.7 },
        { "fraction below one is still true", Value(0.25), true, 0, 0, 0, 0.25 },
        { "int wraps into 16 bits", Value::fromInt(70000), true, 4464, 70000, 70000, 70000.0 },
        { "long wraps into 32 bits", Value::fromLong(0x100000002LL), true, 2, 2, 0x100000002LL, 4294967298.0 },
        { "huge double saturates", Value(1e30), true, -1, -1, std::numeric_limits<std::int64_t>::max(), 1e30 },
        { "string with leading digits", Value(" 12abc"), true, 12, 12, 12, 12.0 },
        { "string YES", Value("YES"), true, 0, 0, 0, 0.0 },
        { "string no", Value("no"), false, 0, 0, 0, 0.0 },
        { "string 0", Value("000"), false, 0, 0, 0, 0.0 },
        { "null", Value(), false, 0, 0, 0, 0.0 },
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.value.boolValue(), row.asBool);
        EXPECT_EQ(row.value.shortValue(), row.asShort);
        EXPECT_EQ(row.value.intValue(), row.asInt);
        EXPECT_EQ(row.value.longValue(), row.asLong);
        EXPECT_DOUBLE_EQ(row.value.doubleValue(), row.asDouble);
    }
}

TEST(Value, KeepsStoredWidth)
{
    EXPECT_EQ(Value::fromShort(1).type(), Value::Type::Int16);
    EXPECT_EQ(Value(5).type(), Value::Type::Int32);
    EXPECT_EQ(Value::fromLong(5).type(), Value::Type::Int64);
    EXPECT_EQ(Value(1.0f).type(), Value::Type::Float);
    EXPECT_EQ(Value(true).type(), Value::Type::Bool);
    EXPECT_NE(Value::fromShort(1), Value::fromInt(1));
    EXPECT_EQ(Value(1.5f).stringValue(), "1.5");
    EXPECT_EQ(Value::fromShort(-4).stringValue(), "-4");
}

TEST(Value, DictionaryKeepsFirstInsertionOrderAndLooksUpByKey)
{
    platform::Dictionary dictionary { { "b", Value(1) }, { "a", Value(2) } };
    dictionary.set("c", Value(3));
    dictionary.set("b", Value(10));
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(dictionary.get("b").intValue(), 10);
    EXPECT_TRUE(dictionary.get("missing").isNull());
    EXPECT_TRUE(dictionary.remove("a"));
    EXPECT_FALSE(dictionary.remove("a"));
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> { "b", "c" }));
}
