#include "Platform/Foundation/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>

using platform::UnicodeText;

TEST(UnicodeText, TellsTextAnXMLFileCanHoldFromBytesItCannot)
{
    struct Case {
        std::string text;
        bool utf8;
        bool xml;
    };
    const Case cases[] = {
        { "", true, true },
        { "\xC2\xA9 Ann", true, true },
        { "tab\tline\ncarriage\r", true, true },
        { "\xF0\x9F\x93\xB7 \xEF\xBF\xBD", true, true }, // a camera emoji, U+FFFD
        { "\xF4\x8F\xBF\xBF", true, true }, // U+10FFFF
        { "a\x80" "b", false, false }, // a lone continuation byte
        { "a\xFF" "b", false, false },
        { "\xC0\xAF", false, false }, // "/" in an overlong form
        { "\xE0\x80\xAF", false, false },
        { "\xED\xA0\x80", false, false }, // a surrogate
        { "\xF4\x90\x80\x80", false, false }, // past U+10FFFF
        { "a\xE2\x82", false, false }, // cut short at the end
        { "\xE2\x82" "a", false, false }, // cut short before another character
        { "a\x01" "b", true, false },
        { std::string("a\0b", 3), true, false },
        { "\x1B", true, false },
        { "\xEF\xBF\xBE", true, false }, // U+FFFE
        { "\xEF\xBF\xBF", true, false }, // U+FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(UnicodeText::isValidUTF8(c.text), c.utf8);
        EXPECT_EQ(UnicodeText::isXMLText(c.text), c.xml);
    }
}
