#include "Platform/Foundation/HTTPProxyAutoConfiguration.h"
#include "Platform/Foundation/URL.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

using platform::HTTPOrigin;
using platform::HTTPProxyAutoConfiguration;

namespace {

// The choices as text: "DIRECT" or "host:port", joined by "; ".
std::string describe(const std::vector<HTTPProxyAutoConfiguration::Choice>& choices)
{
    std::string text;
    for (const auto& choice : choices) {
        text += text.empty() ? "" : "; ";
        text += choice ? choice->host + ":" + std::to_string(choice->port) : "DIRECT";
    }
    return text;
}

}

TEST(HTTPProxyAutoConfigurationTest, ScriptsChooseAndFailingScriptsGoDirect)
{
    struct Case {
        const char* name;
        const char* script;
        const char* url;
        const char* expected;
        bool logged; // the failure is told in the log
    };
    // Names a proxy when it sees more of the address than "https://a.example[:8443]/".
    const char* seesSecrets
        = "function FindProxyForURL(url, h) {"
          "  return /^https:\\/\\/a\\.example(:8443)?\\/$/.test(url) ? 'DIRECT' : 'PROXY leak:1'; }";
    const Case cases[] = {
        { "direct", "function FindProxyForURL(url, host) { return 'DIRECT'; }", "http://a.example/", "DIRECT", false },
        { "one proxy", "function FindProxyForURL(u, h) { return 'PROXY 10.0.0.1:3128'; }", "http://a.example/",
            "10.0.0.1:3128", false },
        { "fallbacks in order, SOCKS passed over",
            "function FindProxyForURL(u, h) { return 'SOCKS s:1; PROXY p1:8080;PROXY  p2:8081 ; DIRECT'; }",
            "http://a.example/", "p1:8080; p2:8081; DIRECT", false },
        { "helpers decide",
            "function FindProxyForURL(url, host) {"
            "  if (isPlainHostName(host) || dnsDomainIs(host, '.intra.example')) return 'DIRECT';"
            "  if (isInNet(host, '192.168.0.0', '255.255.0.0')) return 'DIRECT';"
            "  if (shExpMatch(url, 'http://*.example/*.jpg')) return 'PROXY images:80';"
            "  return 'PROXY web:80'; }",
            "http://cdn.example/photo.jpg", "images:80", false },
        { "address in a network",
            "function FindProxyForURL(u, host) {"
            " return isInNet(host, '192.168.0.0', '255.255.0.0') ? 'DIRECT' : 'PROXY p:1'; }",
            "http://192.168.4.9/", "DIRECT", false },
        { "malformed proxies only", "function FindProxyForURL(u, h) { return 'PROXY nohost; PROXY a:99999'; }",
            "http://a.example/", "DIRECT", true },
        { "throws", "function FindProxyForURL(u, h) { throw new Error('no'); }", "http://a.example/", "DIRECT", true },
        { "not a script", "function FindProxyForURL(u, h) {", "http://a.example/", "DIRECT", true },
        { "no FindProxyForURL", "var x = 1;", "http://a.example/", "DIRECT", true },
        { "answer is not text", "function FindProxyForURL(u, h) { return 42; }", "http://a.example/", "DIRECT", true },
        { "loops", "function FindProxyForURL(u, h) { for (;;) {} }", "http://a.example/", "DIRECT", true },
        { "loops and catches the time-out",
            "function FindProxyForURL(u, h) { for (;;) { try { for (;;) {} } catch (e) {} } }", "http://a.example/",
            "DIRECT", true },
        { "allocates without end",
            "function FindProxyForURL(u, h) { var a = []; for (;;) a.push(new Array(10000).join('x') + a.length); }",
            "http://a.example/", "DIRECT", true },
        { "reaches for the engine", "function FindProxyForURL(u, h) { return typeof Duktape; }", "http://a.example/",
            "DIRECT", true },
        // The script learns no more of an https address than its scheme, host and port.
        { "https address cut to its origin", seesSecrets, "https://a.example:8443/account/photos?oauth_token=t#top",
            "DIRECT", false },
        { "https address on the usual port", seesSecrets, "https://a.example/p", "DIRECT", false },
        { "plain http address whole", seesSecrets, "http://a.example/p?oauth_token=t", "leak:1", false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        HTTPProxyAutoConfiguration script(test.script, { 0.5, 4 * 1024 * 1024 });
        pelmo::test::ConsoleCapture console;
        auto host = platform::URL::parse(test.url);
        EXPECT_EQ(describe(script.choicesForURL(test.url, host ? host->host() : "")), test.expected);
        EXPECT_EQ((console.output() + console.error()).find("going direct") != std::string::npos, test.logged)
            << (console.output() + console.error());
    }
}

TEST(HTTPProxyAutoConfigurationTest, AScriptThatAllocatesWithoutEndRunsOutOfMemoryBeforeItsTime)
{
    HTTPProxyAutoConfiguration script(
        "function FindProxyForURL(u, h) { var a = []; for (;;) a.push(new Array(1000).join('x') + a.length); }",
        { 120, 1024 * 1024 });
    std::string failure;
    EXPECT_FALSE(script.findProxyForURL("http://a.example/", "a.example", failure));
    EXPECT_EQ(failure, "the script ran out of memory");
}

// Built-ins that run for seconds inside one instruction: without a stop inside them, a script that
// calls them over and over and catches every error runs for many minutes, and one that answers
// after a search answers seconds past its time.
TEST(HTTPProxyAutoConfigurationTest, BuiltInsThatRunLongAreStoppedAtTheLimit)
{
    const std::string text = "var s = 'a'.repeat(1 << 20), n = 'a'.repeat(1 << 19) + 'b';";
    const std::pair<const char*, std::string> cases[] = {
        { "indexOf", text + "for (;;) { try { s.indexOf(n); } catch (e) {} }" },
        // Answers when a search runs to its end, however late.
        { "indexOf, then an answer", text + "s.indexOf(n); return 'PROXY late:1';" },
        { "split", text + "for (;;) { try { s.split(n); } catch (e) {} }" },
        { "replace", text + "for (;;) { try { s.replace(n, ''); } catch (e) {} }" },
        { "a finally that goes on", text + "for (;;) { try { s.indexOf(n); } finally { continue; } }" },
        { "sort", "var a = 'ab'.repeat(125000).split(''); for (;;) { try { a.sort(); } catch (e) {} }" },
        { "join over a length of billions",
            "var a = []; a.length = 4294967295; for (;;) { try { a.join(''); } catch (e) {} }" },
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        HTTPProxyAutoConfiguration script("function FindProxyForURL(u, h) {" + body + "}", { 0.5, 8 * 1024 * 1024 });
        pelmo::test::ConsoleCapture console;
        EXPECT_EQ(describe(script.choicesForURL("http://a.example/", "a.example")), "DIRECT");
        auto log = console.output() + console.error();
        EXPECT_NE(log.find("(the script ran out of time): going direct"), std::string::npos) << log;
    }
}
