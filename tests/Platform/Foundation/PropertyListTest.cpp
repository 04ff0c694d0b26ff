/*
 * Tests the XML property-list reader and writer. It checks a round trip that keeps every value
 * kind and the order of dictionary keys, and that Python's plistlib reads the written file. It
 * also checks that malformed documents are refused, that entities are neither expanded nor
 * fetched, and that a write whose result would not read back fails and leaves the existing file as
 * it was. everyKind builds one dictionary with each kind of value.
 */
#include "Platform/Foundation/PropertyList.h"

#include "Platform/Foundation/FileManager.h"

#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdio>

using platform::PropertyList;
using platform::Value;

namespace {

Value everyKind()
{
    // The string mixes XML-special characters, quotes and non-ASCII text, so escaping and UTF-8
    // are both exercised.
    platform::Dictionary inner { { "CopyrightRed", Value(0.25f) }, { "Name", Value("a < b & \"c\" © ü") } };
    // Covers booleans, a short, a long of 2^40 (beyond 32 bits), a double, data whose length is
    // given as 3 so its leading zero byte is kept, a date, an empty array and an array holding a
    // nested dictionary.
    return Value(platform::Dictionary {
        { "flag", Value(true) },
        { "off", Value(false) },
        { "short", Value::fromShort(-3) },
        { "long", Value::fromLong(1LL << 40) },
        { "double", Value(1.0) },
        { "data", Value(platform::dataFromString(std::string("\0\x01\xff", 3))) },
        { "date", Value(Value::Date { 1234567890 }) },
        { "empty", Value(platform::Array {}) },
        { "list", Value(platform::Array { Value("one"), Value(inner) }) },
    });
}

// Runs the script with the file as its single argument through the shell, each wrapped in single
// quotes, so the script below uses only double quotes; it returns all printed text, or an empty
// string if popen fails.
std::string runPython(const std::string& script, const std::filesystem::path& file)
{
    std::string command = "/usr/bin/python3 -c '" + script + "' '" + file.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

}

TEST(PropertyList, RoundTripsEveryKindInOrder)
{
    Value original = everyKind();
    auto parsed = PropertyList::parse(PropertyList::serialize(original));
    ASSERT_TRUE(parsed);
    const auto& dictionary = *parsed->dictionary();
    // Comparing keys() checks that parsing keeps the written key order, not only the set of keys.
    EXPECT_EQ(dictionary.keys(), original.dictionary()->keys());
    EXPECT_EQ(dictionary.get("flag"), Value(true));
    EXPECT_EQ(dictionary.get("short").shortValue(), -3);
    EXPECT_EQ(dictionary.get("long").longValue(), 1LL << 40);
    // 1.0 must come back typed as a double, not turned into an integer.
    EXPECT_EQ(dictionary.get("double").type(), Value::Type::Double);
    EXPECT_EQ(dictionary.get("data"), original.dictionary()->get("data"));
    EXPECT_EQ(dictionary.get("date"), Value(Value::Date { 1234567890 }));
    Value listValue = dictionary.get("list");
    const auto& list = *listValue.array();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].dictionary()->get("Name").stringValue(), "a < b & \"c\" © ü");
    EXPECT_FLOAT_EQ(list[1].dictionary()->get("CopyrightRed").floatValue(), 0.25f);
}

TEST_F(HomeTest, WrittenFileIsReadByAnIndependentParser)
{
    auto path = home_.root() / "values.plist";
    ASSERT_TRUE(PropertyList::writeFile(path, everyKind()));
    // plistlib keeps the document's key order, so the printed list checks the writer's order; the
    // second line checks the long value, the raw data bytes, the date in ISO form and the escaped
    // string.
    auto out = runPython(
        "import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); "
        "print(list(d)); print(d[\"long\"], d[\"data\"], d[\"date\"].isoformat(), d[\"list\"][1][\"Name\"])",
        path);
    EXPECT_EQ(out,
        "['flag', 'off', 'short', 'long', 'double', 'data', 'date', 'empty', 'list']\n"
        "1099511627776 b'\\x00\\x01\\xff' 2009-02-13T23:31:30 a < b & \"c\" © ü\n");
}

TEST(PropertyList, RefusesMalformedDocuments)
{
    // One reason each: empty input, a wrong root element, a bad integer, an empty real, a key
    // without a value, a value without a key, invalid base64, an unreadable date, two root values,
    // an unknown element, and an unclosed element.
    const char* inputs[] = {
        "",
        "<notplist><string>x</string></notplist>",
        "<plist><integer>12abc</integer></plist>",
        "<plist><real></real></plist>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>a</string><string>b</string></dict></plist>",
        "<plist><data>!!!!</data></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist><unknown/></plist>",
        "<plist><string>unterminated</plist>",
    };
    for (const char* input : inputs)
        EXPECT_FALSE(PropertyList::parse(input)) << input;
}

TEST_F(HomeTest, NeverExpandsOrFetchesEntities)
{
    auto secret = home_.root() / "secret.txt";
    std::FILE* file = std::fopen(secret.c_str(), "w");
    std::fputs("leaked", file);
    std::fclose(file);
    // The DOCTYPE declares one external entity naming a file of known content and one internal
    // entity; both references must parse to nothing, giving "ab" and "".
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY file SYSTEM \"file://" + secret.string()
        + "\"><!ENTITY word \"inner\">]><plist><array><string>a&file;b</string><string>&word;</string></array></plist>";
    auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed->array())[0].stringValue(), "ab");
    EXPECT_EQ((*parsed->array())[1].stringValue(), "");
}

// The writer copies such bytes into the file as they are, and the reader then refuses the whole
// file: every setting in it would be lost for one value.
TEST_F(HomeTest, AWriteThatWouldNotReadBackFailsAndKeepsTheOldFile)
{
    const auto file = home_.root() / "kept.plist";
    ASSERT_TRUE(PropertyList::writeFile(file, everyKind()));
    const auto before = platform::FileManager::readFile(file);

    Value deep = Value("bottom");
    // Wraps the string in 80 nested arrays, nesting the writer must refuse.
    for (int depth = 0; depth < 80; ++depth)
        deep = Value(platform::Array { deep });
    const std::pair<const char*, Value> refused[] = {
        { "a bad byte in a value", Value(platform::Dictionary { { "Name", Value("a\xff" "b") } }) },
        { "a control character in a list", Value(platform::Array { Value("a\x01" "b") }) },
        { "U+FFFE in a key", Value(platform::Dictionary { { "\xEF\xBF\xBE", Value(1) } }) },
        { "nesting no reader follows", deep },
    };
    // Each refused value must make writeFile return false and leave the earlier file's bytes
    // unchanged.
    for (const auto& [what, root] : refused) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(PropertyList::writeFile(file, root));
        EXPECT_EQ(platform::FileManager::readFile(file), before);
    }

    // Tab, newline and carriage return are allowed in XML, unlike the control character above, so
    // this value must write and read back equal.
    const Value blanks(platform::Dictionary { { "Name", Value("tab\tline\ncarriage\r") } });
    ASSERT_TRUE(PropertyList::writeFile(file, blanks));
    EXPECT_EQ(PropertyList::readFile(file), blanks) << "every character XML holds reads back as written";
}
