/*
 * Checks that the main bundle answers its identifier, a non-empty version and resource paths
 * inside its own folder, and that the strings-table parser reads quoted pairs with escapes.
 * Missing resources give an empty path, and missing keys come back as the key itself.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/StringsFile.h"

#include <gtest/gtest.h>

using platform::Bundle;
using platform::StringsFile;

TEST(Bundle, MainBundleAnswersInfoResourcesAndStrings)
{
    const Bundle& bundle = Bundle::main();
    EXPECT_EQ(bundle.bundleIdentifier(), "org.pelmo.camera");
    EXPECT_FALSE(bundle.version().empty());
    EXPECT_EQ(bundle.pathForResource("Info", "plist"), bundle.bundlePath() / "Info.plist");
    EXPECT_TRUE(bundle.pathForResource("Missing", "plist").empty());
    // A resource name containing .. is answered with an empty path instead of being resolved.
    EXPECT_TRUE(bundle.pathForResource("../Resources/Info", "plist").empty());
    EXPECT_EQ(platform::localizedString("OK"), "OK");
    EXPECT_EQ(platform::localizedString("No such key"), "No such key");
}

TEST(StringsFile, ParsesTheClassicForm)
{
    auto table = StringsFile::parse("\xEF\xBB\xBF/* a comment */\n"
                                    "\"Copyright\" = \"Pelmo\";  // trailing\n"
                                    "\"quote \\\"x\\\"\"=\"line\\nbreak\\t\\\\\";\n"
                                    "\"sign\" = \"\\U00A9 \xC3\xBC\";\n");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 3u);
    EXPECT_EQ(table->at("Copyright"), "Pelmo");
    EXPECT_EQ(table->at("quote \"x\""), "line\nbreak\t\\");
    EXPECT_EQ(table->at("sign"), "\xC2\xA9 \xC3\xBC");
}

TEST(StringsFile, RefusesBrokenTables)
{
    // Each input breaks one rule: no closing semicolon, no equals sign, an unterminated quote, an
    // unterminated comment, an unquoted key and a truncated \U escape.
    const char* inputs[] = { "\"a\" = \"b\"", "\"a\" \"b\";", "\"a = \"b\";", "/* open", "a = \"b\";",
        "\"a\" = \"\\U00\";" };
    for (const char* input : inputs)
        EXPECT_FALSE(StringsFile::parse(input)) << input;
}
