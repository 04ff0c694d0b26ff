#include "Platform/UI/WebTextCase.h"

#include <gtest/gtest.h>

using platform::WebTextCase;

TEST(WebTextCaseTest, MapsEveryLetterNotOnlyASCII)
{
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
        const char* capitalized;
    };
    const Case cases[] = {
        { "café", "CAFÉ", "café", "Café" },
        { "élan", "ÉLAN", "élan", "Élan" },
        { "straße", "STRASSE", "straße", "Straße" },
        // ß has no title case of one letter: a browser leaves it.
        { "ßeta", "SSETA", "ßeta", "ßeta" },
        { "ελληνικά", "ΕΛΛΗΝΙΚΆ", "ελληνικά", "Ελληνικά" },
        // Sigma ends a word in its final form.
        { "ΟΔΟΣ", "ΟΔΟΣ", "οδος", "ΟΔΟΣ" },
        // A digraph has a title case of its own, and capitalising leaves the rest as it stands.
        { "ǆungla", "ǄUNGLA", "ǆungla", "ǅungla" },
        { "mcDonald", "MCDONALD", "mcdonald", "McDonald" },
        { "Çà ÿ", "ÇÀ Ÿ", "çà ÿ", "Çà Ÿ" },
        { "42-nd", "42-ND", "42-nd", "42-Nd" },
        { "", "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WebTextCase::uppercase(c.text), c.upper);
        EXPECT_EQ(WebTextCase::lowercase(c.text), c.lower);
        EXPECT_EQ(WebTextCase::capitalized(c.text), c.capitalized);
    }
}

// Bytes that are not UTF-8 pass through, and the letters around them are still mapped.
TEST(WebTextCaseTest, PassesBytesThatAreNotUTF8Through)
{
    EXPECT_EQ(WebTextCase::uppercase("ab\xff"
                                     "cd"),
        "AB\xff"
        "CD");
    EXPECT_EQ(WebTextCase::lowercase("\xc3"
                                     "AB"),
        "\xc3"
        "ab");
    EXPECT_EQ(WebTextCase::capitalized(std::string("a\0b", 3)), std::string("A\0B", 3));
}
