#include "Platform/Foundation/HTTPProxyAutoConfiguration.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URL.h"

#include "Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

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

// dnsResolve's look-up in the tests: no name reaches the network.
std::optional<std::string> loopbackOnly(const std::string& host)
{
    if (host == "localhost")
        return std::string("127.0.0.1");
    return std::nullopt;
}

// The script's choices for a plain address, and what the log said.
std::pair<std::string, std::string> chooseFor(const HTTPProxyAutoConfiguration& script)
{
    pelmo::test::ConsoleCapture console;
    auto choices = describe(script.choicesForURL("http://a.example/", "a.example"));
    return { choices, console.output() + console.error() };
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
        { "a name looked up",
            "function FindProxyForURL(u, h) { return dnsResolve('localhost') === '127.0.0.1' "
            "&& !isResolvable('a.invalid') ? 'PROXY p:1' : 'DIRECT'; }",
            "http://a.example/", "p:1", false },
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
        HTTPProxyAutoConfiguration script(test.script, { 0.5, 4 * 1024 * 1024 }, loopbackOnly);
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

// The limits hold from the engine's start on, which makes its built-ins where a refused allocation
// has no way back: a start over either limit ends the script at its first step instead.
TEST(HTTPProxyAutoConfigurationTest, LimitsReachedAsTheEngineStartsEndTheScript)
{
    const std::pair<HTTPProxyAutoConfiguration::Limits, const char*> cases[] = {
        { { 1.0, 64 * 1024 }, "(the script ran out of memory): going direct" },
        { { 0.0, 8 * 1024 * 1024 }, "(the script ran out of time): going direct" },
    };
    for (const auto& [limits, told] : cases) {
        SCOPED_TRACE(told);
        auto [choices, log] = chooseFor(
            HTTPProxyAutoConfiguration("function FindProxyForURL(u, h) { return 'PROXY p:1'; }", limits, loopbackOnly));
        EXPECT_EQ(choices, "DIRECT");
        EXPECT_NE(log.find(told), std::string::npos) << log;
    }
}

// Recursion through the engine's C code ends with an error at a depth the script's own stack
// holds in any build, however small the asking thread's stack.
TEST(HTTPProxyAutoConfigurationTest, DeepRecursionEndsWithAnErrorWhateverTheCallersStack)
{
    const std::pair<const char*, std::string> cases[] = {
        { "toString", "var o = {}; o.toString = function () { return String(o); }; String(o);" },
        { "map", "function f() { [1].map(f); } f();" },
        { "getter", "var o = {}; Object.defineProperty(o, 'x', { get: function () { return o.x; } }); o.x;" },
        { "sort comparator", "function f() { [2, 1].sort(function (a, b) { f(); return a - b; }); } f();" },
        { "replace callback", "function f() { 'a'.replace(/a/, function () { f(); return ''; }); } f();" },
        { "nested groups", "new RegExp('('.repeat(20000) + 'a' + ')'.repeat(20000));" },
        { "alternatives repeated", "/(a|b)*c/.test('ab'.repeat(65536));" },
        { "nested brackets", "eval('('.repeat(5000) + '1' + ')'.repeat(5000));" },
        // The deepest the counts allow of each at once.
        { "alternatives repeated under deep getters",
            "var n = 0, o = {}; Object.defineProperty(o, 'x', { get: function () {"
            "  return ++n < 240 ? o.x : /(a|b)*c/.test('ab'.repeat(65536)); } }); o.x;" },
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        HTTPProxyAutoConfiguration script(
            "function FindProxyForURL(u, h) {" + body + "return 'PROXY p:1'; }", { 30, 8 * 1024 * 1024 }, loopbackOnly);
        std::pair<std::string, std::string> result;
        ASSERT_TRUE(platform::Thread::runWithStack(256 * 1024, [&] { result = chooseFor(script); }));
        EXPECT_EQ(result.first, "DIRECT");
        EXPECT_NE(result.second.find("(RangeError: "), std::string::npos) << result.second;
    }
}

// A look-up that does not come back in time (a name no server answers for) is left at the
// script's deadline.
TEST(HTTPProxyAutoConfigurationTest, ALookUpThatHangsEndsAtTheScriptsDeadline)
{
    std::promise<void> release;
    HTTPProxyAutoConfiguration script(
        "function FindProxyForURL(u, h) { return dnsResolve('hangs.invalid') ? 'PROXY p:1' : 'PROXY q:1'; }",
        { 0.2, 8 * 1024 * 1024 }, [answered = release.get_future().share()](const std::string&) {
            answered.wait();
            return std::optional<std::string>("10.0.0.1");
        });
    auto result = std::async(std::launch::async, [&] { return chooseFor(script); });
    auto ended = result.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(ended) << "the script waited for the look-up";
    auto [choices, log] = result.get();
    EXPECT_EQ(choices, "DIRECT");
    EXPECT_NE(log.find("(the script ran out of time): going direct"), std::string::npos) << log;
}

// Look-ups that hang hold the few look-up threads and no more: a call that finds none free is
// unresolved at once, well inside its time, and the threads serve again once their look-ups end.
TEST(HTTPProxyAutoConfigurationTest, LookUpsThatHangHoldAFewThreadsAndNoMore)
{
    constexpr int calls = HTTPProxyAutoConfiguration::maximumLookups * 3;
    std::promise<void> release;
    std::atomic<int> underWay = 0;
    std::atomic<int> most = 0;
    HTTPProxyAutoConfiguration script(
        "function FindProxyForURL(u, h) { return dnsResolve('hangs.invalid') ? 'PROXY p:1' : 'PROXY q:1'; }",
        { 120, 8 * 1024 * 1024 }, [&, answered = release.get_future().share()](const std::string&) {
            int now = ++underWay;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) { }
            answered.wait();
            --underWay;
            return std::optional<std::string>("10.0.0.1");
        });
    std::mutex mutex;
    std::vector<std::string> answers;
    std::vector<std::thread> callers;
    for (int i = 0; i < calls; ++i) {
        callers.emplace_back([&] {
            auto answer = describe(script.choicesForURL("http://a.example/", "a.example"));
            std::lock_guard lock(mutex);
            answers.push_back(answer);
        });
    }
    auto ended = [&] {
        std::lock_guard lock(mutex);
        return std::ssize(answers);
    };
    // Look-ups only start and calls only end until the release: once every call has done one or
    // the other, the rest is settled.
    bool settled = platform::RunLoop::main().runUntil([&] { return ended() + underWay == calls; }, 60);
    release.set_value();
    for (auto& caller : callers)
        caller.join();
    ASSERT_TRUE(settled);
    EXPECT_LE(most, HTTPProxyAutoConfiguration::maximumLookups);
    EXPECT_EQ(std::ranges::count(answers, "q:1"), calls - most);
    EXPECT_EQ(std::ranges::count(answers, "p:1"), most);
    EXPECT_EQ(describe(script.choicesForURL("http://a.example/", "a.example")), "p:1");
}

// The process may end while look-ups hang and scripts wait for them: nothing they use is gone
// under them (a sanitizer's report fails the child).
TEST(HTTPProxyAutoConfigurationTest, TheProcessExitsCleanlyWithLookUpsHanging)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto never = std::make_shared<std::promise<void>>();
            auto script = std::make_shared<HTTPProxyAutoConfiguration>(
                "function FindProxyForURL(u, h) { return dnsResolve('hangs.invalid') ? 'PROXY p:1' : 'DIRECT'; }",
                HTTPProxyAutoConfiguration::Limits { 0.05, 8 * 1024 * 1024 },
                [answered = never->get_future().share()](const std::string&) {
                    answered.wait();
                    return std::optional<std::string>();
                });
            for (int i = 0; i < HTTPProxyAutoConfiguration::maximumLookups * 2; ++i)
                std::thread([script] { (void)script->choicesForURL("http://a.example/", "a.example"); }).detach();
            platform::Thread::sleepFor(0.1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
