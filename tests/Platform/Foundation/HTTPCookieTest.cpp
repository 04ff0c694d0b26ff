/*
 * Feeds the cookie jar tables of Set-Cookie answers and checks the Cookie field it then sends,
 * checks how the parser reads attributes and date forms, and checks what the shared jar keeps on
 * disk across a simulated restart and how often it rewrites that file. Each scenario gets a fresh
 * HTTPCookieStorage. The shared-jar cases find the file under home_.root(). Replacements counts
 * renames onto that file through inotify, so writes are counted without reading the file.
 */
#include "Platform/Foundation/HTTPCookie.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/VirtualClock.h"

#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>

using namespace platform;

namespace {

// Parses a test address and fails the current test, without aborting it, when the text does not
// parse; a placeholder address is returned then, so the case goes on and fails on its own
// expectation instead of dereferencing an empty result.
URL url(std::string_view text)
{
    auto parsed = URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : *URL::parse("http://invalid/");
}

// What a jar that was sent `setCookies` from `from` then sends to `to`: the Cookie field, or
// "-" for none.
struct Scenario {
    const char* name;
    // Each entry becomes one Set-Cookie field of a single response, kept in this order.
    std::vector<std::string> setCookies;
    const char* from;
    const char* to;
    const char* expected;
};

// Adds nothing to HomeTest; it gives the scenario cases their own test name while running under
// that fixture.
class HTTPCookieScenarioTest : public HomeTest { };

// Counts the times a file is put in place in a folder, as an atomic write does (a rename into it),
// as the kernel reports them.
class Replacements {
public:
    // Nonblocking, so count() can drain what is pending and return instead of waiting for the next
    // rename.
    Replacements(const std::filesystem::path& folder, std::string name)
        : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , name_(std::move(name))
    {
        // Both halves of each rename, so that no two reports in a row are alike (the kernel
        // would join those into one).
        EXPECT_GE(inotify_add_watch(watch_, folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    }
    ~Replacements() { close(watch_); }
    Replacements(const Replacements&) = delete;
    Replacements& operator=(const Replacements&) = delete;

    // Drains every pending report into a running total, which is never reset, so each call returns
    // all replacements seen since construction, not just those since the last call. A read that
    // would block returns -1 here, and that ends the drain.
    int count()
    {
        // Aligned so each record can be read in place as an inotify_event.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            auto length = read(watch_, buffer, sizeof buffer);
            if (length <= 0)
                return count_;
            for (char* at = buffer; at < buffer + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                // Only the IN_MOVED_TO half counts; a zero len means the report carries no file
                // name.
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name)
                    ++count_;
                // A record is the fixed header followed by len bytes of padded name, so this steps
                // to the next record.
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int watch_;
    std::string name_;
    int count_ = 0;
};

TEST_F(HTTPCookieScenarioTest, SendsWhatTheRulesAllow)
{
    const Scenario scenarios[] = {
        { "plain", { "SID=31d4d96e407aad42" }, "http://example.com/", "http://example.com/any",
            "SID=31d4d96e407aad42" },
        { "host-only stays on its host", { "a=1" }, "http://example.com/", "http://www.example.com/", "-" },
        { "domain reaches subdomains", { "a=1; Domain=example.com" }, "http://www.example.com/",
            "http://deep.sub.example.com/", "a=1" },
        { "leading dot ignored", { "a=1; Domain=.EXAMPLE.com" }, "http://example.com/", "http://x.example.com/",
            "a=1" },
        { "foreign domain refused", { "a=1; Domain=other.com" }, "http://example.com/", "http://other.com/", "-" },
        { "suffix without dot boundary", { "a=1; Domain=ample.com" }, "http://example.com/", "http://ample.com/", "-" },
        { "top-level domain refused", { "a=1; Domain=com" }, "http://example.com/", "http://other.com/", "-" },
        { "single-label host may name itself", { "a=1; Domain=localhost" }, "http://localhost/", "http://localhost/",
            "a=1" },
        { "address domains match exactly", { "a=1; Domain=0.0.1" }, "http://127.0.0.1/", "http://127.0.0.1/", "-" },
        { "public suffix of two labels refused", { "a=1; Domain=co.uk" }, "http://www.example.co.uk/",
            "http://other.co.uk/", "-" },
        { "privately run public suffix refused", { "a=1; Domain=github.io" }, "http://me.github.io/",
            "http://you.github.io/", "-" },
        { "registrable domain under a suffix kept", { "a=1; Domain=example.co.uk" }, "http://www.example.co.uk/",
            "http://shop.example.co.uk/", "a=1" },
        { "public suffix naming the host itself stays host-only", { "a=1; Domain=github.io" }, "http://github.io/",
            "http://me.github.io/", "-" },
        { "__Secure- needs Secure", { "__Secure-a=1" }, "https://example.com/", "https://example.com/", "-" },
        { "__Secure- with Secure over https", { "__Secure-a=1; Secure" }, "https://example.com/",
            "https://example.com/", "__Secure-a=1" },
        { "__Host- may not name a domain", { "__Host-a=1; Secure; Path=/; Domain=example.com" }, "https://example.com/",
            "https://example.com/", "-" },
        { "__Host- needs the root path", { "__Host-a=1; Secure; Path=/p" }, "https://example.com/p",
            "https://example.com/p", "-" },
        { "__Host- kept as promised", { "__host-a=1; Secure; Path=/" }, "https://example.com/", "https://example.com/",
            "__host-a=1" },
        { "default path is the folder", { "a=1" }, "http://example.com/docs/page", "http://example.com/docs/x", "a=1" },
        { "default path excludes siblings", { "a=1" }, "http://example.com/docs/page", "http://example.com/docsx",
            "-" },
        { "path matching on segments", { "a=1; Path=/docs" }, "http://example.com/", "http://example.com/docs/web",
            "a=1" },
        { "path prefix is not a segment", { "a=1; Path=/docs" }, "http://example.com/", "http://example.com/docsweb",
            "-" },
        { "relative path falls back", { "a=1; Path=docs" }, "http://example.com/x/y", "http://example.com/x/z", "a=1" },
        { "secure only over https", { "a=1; Secure" }, "https://example.com/", "http://example.com/", "-" },
        { "secure over https", { "a=1; Secure" }, "https://example.com/", "https://example.com/", "a=1" },
        { "secure cannot come over http", { "a=1; Secure" }, "http://example.com/", "https://example.com/", "-" },
        { "replaced by name, domain and path", { "a=1", "a=2" }, "http://example.com/", "http://example.com/", "a=2" },
        { "same name, other path kept", { "a=1; Path=/", "a=2; Path=/p" }, "http://example.com/",
            "http://example.com/p/q", "a=2; a=1" },
        { "longer paths first", { "b=1; Path=/", "c=2; Path=/p/q", "d=3; Path=/p" }, "http://example.com/",
            "http://example.com/p/q/r", "c=2; d=3; b=1" },
        { "max-age zero deletes", { "a=1", "a=1; Max-Age=0" }, "http://example.com/", "http://example.com/", "-" },
        { "past expiry deletes", { "a=1", "a=1; Expires=Wed, 09 Jun 2001 10:18:14 GMT" }, "http://example.com/",
            "http://example.com/", "-" },
        { "max-age beats expires", { "a=1; Max-Age=3600; Expires=Wed, 09 Jun 2001 10:18:14 GMT" },
            "http://example.com/", "http://example.com/", "a=1" },
        { "future expiry kept", { "a=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT" }, "http://example.com/",
            "http://example.com/", "a=1" },
        // Before the clock's first year: past all the same.
        { "expiry in 1648 deletes", { "a=1", "a=1; Expires=Tu, 21 Oct 1648 07:28:00 GMT" }, "http://example.com/",
            "http://example.com/", "-" },
        { "unreadable date ignored", { "a=1; Expires=someday" }, "http://example.com/", "http://example.com/", "a=1" },
        { "no equals sign", { "justtext" }, "http://example.com/", "http://example.com/", "-" },
        { "empty name", { "=v" }, "http://example.com/", "http://example.com/", "-" },
        { "empty value", { "a=" }, "http://example.com/", "http://example.com/", "a=" },
        { "value keeps inner spaces and quotes", { " a = \"x y\" ;HttpOnly" }, "http://example.com/",
            "http://example.com/", "a=\"x y\"" },
    };
    for (const auto& scenario : scenarios) {
        // A fresh jar per row, so no row sees cookies an earlier row set.
        HTTPCookieStorage jar;
        HTTPCookieStorage::HeaderFields fields;
        for (const auto& value : scenario.setCookies)
            fields.emplace_back("Set-Cookie", value);
        // All fields arrive in one response from `from`, so a later field can replace or delete an
        // earlier one with the same name, domain and path, as in the "max-age zero deletes" row.
        jar.setCookiesFromResponse(fields, url(scenario.from));
        // No Cookie field at all is shown as "-", the table's mark for none.
        EXPECT_EQ(jar.cookieHeaderForURL(url(scenario.to)).value_or("-"), scenario.expected) << scenario.name;
    }
}

TEST(HTTPCookieTest, ReadsAttributesAndDates)
{
    // A fixed instant, so whether an expiry is past does not depend on the wall clock.
    auto now = std::chrono::system_clock::from_time_t(1000000000);
    auto cookie = HTTPCookie::parse("id=a3fWa; Expires=Thu, 21 Oct 2021 07:28:00 GMT; Secure; HttpOnly; Path=/p",
        url("https://Example.COM/p/q"), now);
    ASSERT_TRUE(cookie);
    // The host is lowercased, and with no Domain attribute the cookie is host-only.
    EXPECT_EQ(cookie->domain, "example.com");
    EXPECT_TRUE(cookie->hostOnly && cookie->secure && cookie->httpOnly);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*cookie->expires), 1634801280);
    EXPECT_FALSE(cookie->isSessionOnly());

    // The date forms servers still send: RFC 850, asctime, and two-digit years.
    const std::pair<const char*, std::time_t> dates[] = {
        { "Sunday, 06-Nov-94 08:49:37 GMT", 784111777 },
        { "Sun Nov  6 08:49:37 1994", 784111777 },
        { "06 Nov 2069 08:49:37", 3150953377 },
    };
    for (const auto& [text, expected] : dates) {
        auto dated = HTTPCookie::parse(std::string("a=b; Expires=") + text, url("http://h/"), now);
        // Stops the test at the first date form that fails to parse, before dereferencing the
        // empty expiry.
        ASSERT_TRUE(dated && dated->expires) << text;
        EXPECT_EQ(std::chrono::system_clock::to_time_t(*dated->expires), expected) << text;
    }
    // A cookie with neither Expires nor Max-Age lives only for the session.
    EXPECT_TRUE(HTTPCookie::parse("a=b", url("http://h/"), now)->isSessionOnly());
}

TEST_F(HTTPCookieScenarioTest, SharedJarKeepsOnlyLastingCookiesAcrossARestart)
{
    auto site = url("http://127.0.0.1/");
    HTTPCookieStorage::shared().setCookiesFromResponse(
        { { "Set-Cookie", "session=1" }, { "Set-Cookie", "login=secret; Max-Age=3600" },
            { "Set-Cookie", "gone=1; Max-Age=3600" } },
        site);
    // A second response with Max-Age=0 deletes "gone", leaving one session cookie and one lasting
    // cookie.
    HTTPCookieStorage::shared().setCookiesFromResponse({ { "Set-Cookie", "gone=1; Max-Age=0" } }, site);
    EXPECT_EQ(HTTPCookieStorage::shared().cookieHeaderForURL(site), "session=1; login=secret");
    // The session cookie does not survive the restart; only the Max-Age cookie comes back from the
    // file.
    TestHome::simulateRestart();
    EXPECT_EQ(HTTPCookieStorage::shared().cookieHeaderForURL(site), "login=secret");

    // The file holds logins: only its owner may read it.
    auto file = home_.root() / "Library" / "Cookies" / "Cookies.plist";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Only the permission bits are compared, and they must be exactly owner read and write.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The removal must reach the file too, or the cookies would come back after the restart below.
    HTTPCookieStorage::shared().removeAllCookies();
    TestHome::simulateRestart();
    EXPECT_TRUE(HTTPCookieStorage::shared().cookies().empty());
}

// The shared jar writes its file only for a change to what the file holds, and a burst of answers
// makes one write a second (time stands still here unless the case moves it), plus one at a restart.
TEST_F(HTTPCookieScenarioTest, SharedJarWritesOnlyChangesAndAtMostOnceASecond)
{
    VirtualClock clock;
    auto folder = home_.root() / "Library" / "Cookies";
    std::filesystem::create_directories(folder);
    // Made after the folder exists, since the watch cannot be added to a missing folder.
    Replacements writes(folder, "Cookies.plist");
    auto& jar = HTTPCookieStorage::shared();
    // Twenty answers from host0.example through host19.example, each with fields c0 to c19, so a
    // lasting burst stores 20 × 20 = 400 host-only cookies.
    auto burst = [&](const std::string& setCookie) {
        for (int answer = 0; answer < 20; ++answer) {
            HTTPCookieStorage::HeaderFields fields;
            for (int i = 0; i < 20; ++i)
                fields.emplace_back("Set-Cookie", "c" + std::to_string(i) + setCookie);
            jar.setCookiesFromResponse(fields, url("http://host" + std::to_string(answer) + ".example/"));
        }
    };

    // 20 answers deleting 20 cookies each that the jar never held.
    burst("=; Max-Age=0");
    // Forces any pending write now; deleting cookies the jar never held changes nothing, so
    // nothing may be written.
    jar.flush();
    EXPECT_EQ(writes.count(), 0);

    const std::string lasting = "=v; Expires=Fri, 01 Jan 2100 00:00:00 GMT";
    burst(lasting);
    // The whole burst falls within one second, so it allows at most one write.
    EXPECT_LE(writes.count(), 1);
    TestHome::simulateRestart();
    // The restart writes what is still pending, so the total is 1 or 2 depending on whether the
    // burst's write already happened.
    EXPECT_GE(writes.count(), 1);
    EXPECT_LE(writes.count(), 2);
    EXPECT_EQ(jar.cookies().size(), 400u);

    // The same cookies again change nothing; a new one is written once its second has passed.
    int before = writes.count();
    burst(lasting);
    jar.flush();
    // Identical cookies leave the content unchanged, so even a flush does not write.
    EXPECT_EQ(writes.count(), before);
    jar.setCookiesFromResponse({ { "Set-Cookie", "late=1; Max-Age=3600" } }, url("http://127.0.0.1/"));
    // Runs the main loop through the write interval, then waits, within a bound, for the watcher
    // to see the new write.
    RunLoop::main().runFor(HTTPCookieStorage::secondsBetweenWrites);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return writes.count() > before; }, 30));
    TestHome::simulateRestart();
    // Only "late" is sent, because every burst cookie is host-only to a hostN.example host.
    EXPECT_EQ(jar.cookieHeaderForURL(url("http://127.0.0.1/")), "late=1");
}

}
