#include "Platform/Foundation/URL.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(URLTest, TakesAbsoluteURLsApart)
{
    struct Case {
        const char* text;
        const char* expected; // scheme|user|password|host|port|target|fragment, or "-" for refused
    };
    const Case cases[] = {
        { "http://example.com", "http|||example.com|80|/|" },
        { "HTTPS://User:p%40ss@Example.com:8443/a/./b/../c?q=1#top", "https|User|p@ss|example.com|8443|/a/c?q=1|top" },
        { "http://[::1]:8080/x", "http|||::1|8080|/x|" },
        { "http://127.0.0.1/?", "http|||127.0.0.1|80|/?|" },
        { "ftp://example.com/", "-" },
        { "http:///path", "-" },
        { "http://host:99999/", "-" },
        { "http://host:/", "http|||host|80|/|" },
        { "http://ho st/", "-" },
        { "http://host/a\r\nb", "-" },
        { "mailto:x@y", "-" },
    };
    for (const auto& test : cases) {
        auto url = URL::parse(test.text);
        std::string described = "-";
        if (url)
            described = url->scheme() + "|" + url->user() + "|" + url->password() + "|" + url->host() + "|"
                + std::to_string(url->effectivePort()) + "|" + url->requestTarget() + "|"
                + url->fragment().value_or("");
        EXPECT_EQ(described, test.expected) << test.text;
    }
}

TEST(URLTest, ResolvesReferencesAgainstABase)
{
    auto base = URL::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    // From RFC 3986's examples.
    const std::pair<const char*, const char*> cases[] = {
        { "g", "http://a/b/c/g" },
        { "./g", "http://a/b/c/g" },
        { "g/", "http://a/b/c/g/" },
        { "/g", "http://a/g" },
        { "//g", "http://g/" },
        { "?y", "http://a/b/c/d;p?y" },
        { "g?y#s", "http://a/b/c/g?y#s" },
        { "#s", "http://a/b/c/d;p?q#s" },
        { "..", "http://a/b/" },
        { "../../../g", "http://a/g" },
        { "https://other:444/x", "https://other:444/x" },
    };
    for (const auto& [reference, expected] : cases) {
        auto resolved = base->resolve(reference);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->string(), expected) << reference;
    }
    EXPECT_EQ(URL::parse("http://u:p%3A@[::1]:81/x")->string(), "http://u:p%3A@[::1]:81/x");
    EXPECT_EQ(URL::parse("http://[::1]:81/x")->hostField(), "[::1]:81");
}

TEST(URLTest, PercentDecodingTakesOnlyWholeEscapes)
{
    const std::pair<const char*, std::string> cases[] = {
        { "a%41b", "aAb" },
        { "%2b%2B", "++" },
        { "%e2%82%AC", "\xe2\x82\xac" },
        { "%00", std::string(1, '\0') },
        { "100%", "100%" },
        { "%4", "%4" },
        { "%zz%4g", "%zz%4g" },
        { "%%41", "%A" },
        { "a+b", "a+b" },
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(URL::percentDecoded(text), decoded) << text;
}

}
