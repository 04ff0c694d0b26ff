/*
 * Tests printf-style filling of translated formats. fillFormat yields nothing when the count or
 * kind of the conversions does not match the arguments. localizedFormat falls back first to the
 * key itself as a format, then to the key followed by the arguments.
 */
#include "Platform/Foundation/LocalizedFormat.h"

#include <gtest/gtest.h>

// A translation whose conversions do not fit the arguments is never used as a format.
TEST(LocalizedFormat, FillsOnlyFormatsWhoseConversionsFitTheArguments)
{
    struct Case {
        std::string format;
        std::vector<FormatArgument> arguments;
        std::optional<std::string> filled;
    };
    // Refusals here: too few or too many arguments, %@ given an integer, %d given a string, any
    // %n, and a lone percent sign at the end; %% stands for one percent sign.
    const std::vector<Case> cases {
        { "%d of %d", { 2, 5 }, "2 of 5" },
        { "http://%@:%d/", { std::string("10.0.0.2"), 8080 }, "http://10.0.0.2:8080/" },
        { "100%% at %s", { std::string("home") }, "100% at home" },
        { "%ld left", { std::int64_t { 7 } }, "7 left" },
        { "%d of %d", { 2 }, std::nullopt },
        { "%d", { 2, 3 }, std::nullopt },
        { "%@ items", { 4 }, std::nullopt },
        { "%d items", { std::string("four") }, std::nullopt },
        { "%s%n", { std::string("x"), 1 }, std::nullopt },
        { "trailing %", { 1 }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillFormat(c.format, c.arguments), c.filled) << c.format;
}

TEST(LocalizedFormat, FallsBackToTheKeyThenToTheArgumentsAfterIt)
{
    EXPECT_EQ(localizedFormat("%d of %d", { 1, 3 }), "1 of 3");
    // The key has no conversions but two arguments are given, so it is not used as a format and
    // the arguments follow it, each after a space.
    EXPECT_EQ(localizedFormat("NO_SUCH_KEY", { std::string("10.0.0.2"), 21 }), "NO_SUCH_KEY 10.0.0.2 21");
}
