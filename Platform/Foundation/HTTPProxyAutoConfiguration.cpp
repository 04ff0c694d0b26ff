#include "Platform/Foundation/HTTPProxyAutoConfiguration.h"

#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/HTTPText.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/ThreadPool.h"
#include "Platform/Foundation/URL.h"

#include <duktape.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <pthread.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

using Resolver = platform::HTTPProxyAutoConfiguration::Resolver;

// What one call's engine may use, and how much it has used; the engine's user data. The limits
// are armed once the engine stands: its start makes its built-ins outside any protected call,
// where a refused allocation has no way back.
struct Sandbox {
    Clock::time_point deadline = Clock::time_point::max();
    std::size_t heapLimit = SIZE_MAX;
    std::size_t heapUsed = 0;
    bool outOfMemory = false;
};

// Every block carries its size before it, so that the engine's use can be counted. The header is
// as large as the strictest alignment, so the engine's pointers stay aligned.
constexpr std::size_t headerSize = alignof(std::max_align_t);

void* allocate(void* data, duk_size_t size)
{
    auto& sandbox = *static_cast<Sandbox*>(data);
    // A built-in that allocates as it goes (a join over a length of billions, a sort of numbers,
    // which it compares as text) ends at its next allocation once the time is up.
    if (Clock::now() > sandbox.deadline)
        return nullptr;
    if (sandbox.heapUsed >= sandbox.heapLimit || size > sandbox.heapLimit - sandbox.heapUsed) {
        // The engine collects and tries again after every refusal, which takes ever longer as the
        // heap fills: the script's time is up too, so the next check stops it.
        sandbox.outOfMemory = true;
        sandbox.deadline = Clock::time_point::min();
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + headerSize));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    sandbox.heapUsed += size;
    return block + headerSize;
}

void release(void* data, void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - headerSize;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<Sandbox*>(data)->heapUsed -= size;
    std::free(block);
}

void* reallocate(void* data, void* pointer, duk_size_t size)
{
    if (!pointer)
        return allocate(data, size);
    if (size == 0) {
        release(data, pointer);
        return nullptr;
    }
    std::size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(pointer) - headerSize, sizeof old);
    void* moved = allocate(data, size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, pointer, std::min(old, static_cast<std::size_t>(size)));
    release(data, pointer);
    return moved;
}

// Only reached outside a protected call, which runs under no limit of ours: the system has no
// memory left for the engine's start, and there is no way back.
void fatal(void*, const char* message)
{
    platform::log("Proxy script engine failed: %s", message ? message : "");
    std::abort();
}

// Long enough for the look-ups of a run of scripts to find their threads still there.
constexpr double idleLookupSeconds = 5;

// The threads every script's look-ups share, and how many of them are taken. Never destroyed: a
// look-up may still run while the process exits.
struct LookupThreads {
    platform::ThreadPool threads { "Proxy look-up", platform::HTTPProxyAutoConfiguration::maximumLookups,
        idleLookupSeconds };
    std::mutex mutex;
    int taken = 0;
};

LookupThreads& lookupThreads()
{
    static auto* shared = new LookupThreads;
    return *shared;
}

bool takeLookupThread()
{
    auto& shared = lookupThreads();
    std::lock_guard lock(shared.mutex);
    if (shared.taken >= platform::HTTPProxyAutoConfiguration::maximumLookups)
        return false;
    ++shared.taken;
    return true;
}

void giveBackLookupThread()
{
    auto& shared = lookupThreads();
    std::lock_guard lock(shared.mutex);
    --shared.taken;
}

// A look-up can take seconds (a name no server answers for): it gives way at the script's
// deadline, and goes on alone on its look-up thread, which it holds until it ends; the job holds
// all it uses.
std::optional<std::string> resolveBefore(const Resolver& resolve, std::string host, Clock::time_point deadline)
{
    struct Lookup {
        std::mutex lock;
        std::condition_variable done;
        std::optional<std::optional<std::string>> address;
    };
    if (!takeLookupThread())
        return std::nullopt;
    auto lookup = std::make_shared<Lookup>();
    auto started = lookupThreads().threads.run([lookup, resolve, host = std::move(host)] {
        auto address = resolve(host);
        {
            std::lock_guard guard(lookup->lock);
            lookup->address = std::move(address);
            lookup->done.notify_all();
        }
        giveBackLookupThread();
    });
    if (!started) {
        giveBackLookupThread();
        return std::nullopt;
    }
    std::unique_lock guard(lookup->lock);
    lookup->done.wait_until(guard, deadline, [&] { return lookup->address.has_value(); });
    return lookup->address.value_or(std::nullopt);
}

duk_ret_t dnsResolve(duk_context* context)
{
    duk_push_current_function(context);
    duk_get_prop_string(context, -1, DUK_HIDDEN_SYMBOL("resolve"));
    const auto& resolve = *static_cast<const Resolver*>(duk_get_pointer(context, -1));
    duk_pop_2(context);
    duk_memory_functions memory {};
    duk_get_memory_functions(context, &memory);
    auto address = resolveBefore(
        resolve, duk_require_string(context, 0), static_cast<Sandbox*>(memory.udata)->deadline);
    if (address)
        duk_push_string(context, address->c_str());
    else
        duk_push_null(context);
    return 1;
}

duk_ret_t myIpAddress(duk_context* context)
{
    std::string address = "127.0.0.1";
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0) {
        for (auto* at = interfaces; at; at = at->ifa_next) {
            if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET || (at->ifa_flags & IFF_LOOPBACK)
                || !(at->ifa_flags & IFF_UP))
                continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
            address = text;
            break;
        }
        ::freeifaddrs(interfaces);
    }
    duk_push_string(context, address.c_str());
    return 1;
}

// The helper functions a proxy script may call, in the script's own language.
constexpr const char* helpers = R"js(
function isPlainHostName(host) { return String(host).indexOf('.') < 0; }
function dnsDomainIs(host, domain) {
    host = String(host); domain = String(domain);
    return host.length >= domain.length && host.substring(host.length - domain.length) === domain;
}
function localHostOrDomainIs(host, hostdom) {
    host = String(host); hostdom = String(hostdom);
    return host === hostdom || (host.indexOf('.') < 0 && hostdom.indexOf(host + '.') === 0);
}
function dnsDomainLevels(host) { return String(host).split('.').length - 1; }
function shExpMatch(text, pattern) {
    var expression = String(pattern).replace(/[.+^${}()|[\]\\\/]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
    return new RegExp('^' + expression + '$').test(String(text));
}
function isResolvable(host) { return dnsResolve(host) !== null; }
function pelmoIPv4(text) {
    var parts = String(text).split('.');
    if (parts.length !== 4) return null;
    var value = 0;
    for (var i = 0; i < 4; i++) {
        if (!/^[0-9]{1,3}$/.test(parts[i]) || Number(parts[i]) > 255) return null;
        value = value * 256 + Number(parts[i]);
    }
    return value;
}
function isInNet(host, pattern, mask) {
    var address = pelmoIPv4(host);
    if (address === null) address = pelmoIPv4(dnsResolve(host));
    var network = pelmoIPv4(pattern), bits = pelmoIPv4(mask);
    if (address === null || network === null || bits === null) return false;
    return ((address & bits) >>> 0) === ((network & bits) >>> 0);
}
function weekdayRange() {
    var days = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
    var args = Array.prototype.slice.call(arguments);
    var gmt = args.length > 0 && args[args.length - 1] === 'GMT';
    if (gmt) args.pop();
    var now = new Date();
    var today = gmt ? now.getUTCDay() : now.getDay();
    var first = days.indexOf(args[0]), last = args.length > 1 ? days.indexOf(args[1]) : first;
    if (first < 0 || last < 0) return false;
    return first <= last ? (today >= first && today <= last) : (today >= first || today <= last);
}
)js";

struct Call {
    const std::string* script;
    const std::string* url;
    const std::string* host;
    const Resolver* resolve;
    Clock::time_point deadline;
    std::size_t heapLimit;
    std::optional<std::string> answer;
    std::string failure;
};

// Runs inside the engine's protected call: every engine failure comes back as an error value.
duk_ret_t runScript(duk_context* context, void* data)
{
    auto& call = *static_cast<Call*>(data);
    // The engine's own object reaches into its internals; a script has no business there.
    duk_push_global_object(context);
    duk_del_prop_string(context, -1, "Duktape");
    duk_pop(context);
    duk_push_c_function(context, dnsResolve, 1);
    duk_push_pointer(context, const_cast<Resolver*>(call.resolve));
    duk_put_prop_string(context, -2, DUK_HIDDEN_SYMBOL("resolve"));
    duk_put_global_string(context, "dnsResolve");
    duk_push_c_function(context, myIpAddress, 0);
    duk_put_global_string(context, "myIpAddress");
    duk_eval_string_noresult(context, helpers);
    duk_push_lstring(context, call.script->data(), call.script->size());
    duk_push_string(context, "proxy script");
    duk_compile(context, 0);
    duk_call(context, 0);
    duk_pop(context);
    if (!duk_get_global_string(context, "FindProxyForURL") || !duk_is_function(context, -1)) {
        call.failure = "the script has no FindProxyForURL";
        return 0;
    }
    duk_push_lstring(context, call.url->data(), call.url->size());
    duk_push_lstring(context, call.host->data(), call.host->size());
    duk_call(context, 2);
    if (!duk_is_string(context, -1)) {
        call.failure = "the script's answer is not text";
        return 0;
    }
    duk_size_t length = 0;
    const char* text = duk_get_lstring(context, -1, &length);
    call.answer.emplace(text, length);
    return 0;
}

// The lowest address the engine's C recursion may reach on this thread; none off a script's thread.
thread_local std::uintptr_t stackFloor = 0;

// The stack of a script's thread: the engine's recursion limits fit it in any build (see
// cmake/PatchDuktape.cmake), and only the pages a script reaches are used.
constexpr std::size_t stackBytes = 16 * 1024 * 1024;

// What a script's thread keeps below its stack floor: the deepest step the engine takes between two
// checks of the stack, and the throw of the RangeError that ends it, in any build.
constexpr std::size_t stackReserve = 256 * 1024;

void setStackFloor()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0)
        stackFloor = reinterpret_cast<std::uintptr_t>(lowest) + stackReserve;
    pthread_attr_destroy(&attributes);
}

// One call of the script in an engine of its own, on the script's thread.
void runInEngine(Call& call)
{
    setStackFloor();
    Sandbox sandbox;
    std::unique_ptr<duk_context, void (*)(duk_context*)> context(
        duk_create_heap(allocate, reallocate, release, &sandbox, fatal), duk_destroy_heap);
    if (!context) {
        call.failure = "the script engine could not start";
        return;
    }
    // The time counts from the call, the memory from the engine's start: a start that took the
    // whole time, or more memory than the limit, ends the script at its first step.
    sandbox.deadline = call.deadline;
    sandbox.heapLimit = call.heapLimit;
    auto succeeded = duk_safe_call(context.get(), runScript, &call, 0, 1) == DUK_EXEC_SUCCESS;
    // An answer after the deadline (a look-up given up at it, a last step between two checks of
    // the time) comes too late.
    if (!succeeded || Clock::now() > sandbox.deadline) {
        call.answer.reset();
        call.failure = sandbox.outOfMemory    ? "the script ran out of memory"
            : Clock::now() > sandbox.deadline ? "the script ran out of time"
                                              : duk_safe_to_string(context.get(), -1);
    }
}

std::optional<platform::HTTPOrigin> proxyOrigin(std::string_view address)
{
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    auto host = address.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']'))
        host = host.substr(1, host.size() - 2);
    auto digits = address.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535 || host.empty()
        || host.find_first_of(" /@") != std::string_view::npos)
        return std::nullopt;
    return platform::HTTPOrigin { "http", std::string(host), static_cast<std::uint16_t>(port) };
}

}

extern "C" int pelmo_duktape_timed_out(void* data)
{
    // The engine asks now and then while it runs, also from loops that allocate nothing.
    return data && Clock::now() > static_cast<Sandbox*>(data)->deadline ? 1 : 0;
}

extern "C" int pelmo_duktape_stack_low(void)
{
    // The engine asks at every step of its C recursion. The frame's own address, not a local's:
    // a sanitizer may keep locals off the stack.
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < stackFloor ? 1 : 0;
}

namespace platform {

HTTPProxyAutoConfiguration::HTTPProxyAutoConfiguration(std::string script)
    : HTTPProxyAutoConfiguration(std::move(script), Limits())
{
}

HTTPProxyAutoConfiguration::HTTPProxyAutoConfiguration(std::string script, Limits limits)
    : HTTPProxyAutoConfiguration(std::move(script), limits, systemResolve)
{
}

HTTPProxyAutoConfiguration::HTTPProxyAutoConfiguration(std::string script, Limits limits, Resolver resolve)
    : script_(std::move(script))
    , limits_(limits)
    , resolve_(std::move(resolve))
{
}

std::optional<std::string> HTTPProxyAutoConfiguration::systemResolve(const std::string& host)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return std::string(text);
}

std::string HTTPProxyAutoConfiguration::addressForScript(const std::string& url)
{
    auto parsed = URL::parse(url);
    if (!parsed || parsed->scheme() != "https")
        return url;
    return "https://" + parsed->hostField() + "/";
}

std::optional<std::string> HTTPProxyAutoConfiguration::findProxyForURL(
    const std::string& url, const std::string& host, std::string& failure) const
{
    if (script_.size() > maxScriptLength) {
        failure = "the script is longer than " + std::to_string(maxScriptLength) + " bytes";
        return std::nullopt;
    }
    auto address = addressForScript(url);
    auto deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.secondsPerCall));
    Call call { &script_, &address, &host, &resolve_, deadline, limits_.heapBytes, {}, {} };
    // The script's recursion meets a stack of known size, not the caller's, whatever it is.
    if (!Thread::runWithStack(stackBytes, [&call] { runInEngine(call); })) {
        failure = "no thread could start for the script";
        return std::nullopt;
    }
    if (!call.answer)
        failure = call.failure;
    return call.answer;
}

std::vector<HTTPProxyAutoConfiguration::Choice> HTTPProxyAutoConfiguration::choicesForURL(
    const std::string& url, const std::string& host) const
{
    std::string failure;
    auto answer = findProxyForURL(url, host, failure);
    if (!answer) {
        log("Proxy auto-configuration script failed (%s): going direct", failure.c_str());
        return { std::nullopt };
    }
    auto choices = choicesInAnswer(*answer);
    if (choices.empty()) {
        log("Proxy auto-configuration script named no usable proxy: going direct");
        return { std::nullopt };
    }
    return choices;
}

std::vector<HTTPProxyAutoConfiguration::Choice> HTTPProxyAutoConfiguration::choicesInAnswer(std::string_view answer)
{
    std::vector<Choice> choices;
    while (!answer.empty()) {
        auto semicolon = answer.find(';');
        auto entry = httptext::trimmed(answer.substr(0, semicolon));
        answer = semicolon == std::string_view::npos ? std::string_view() : answer.substr(semicolon + 1);
        auto space = entry.find_first_of(" \t");
        auto kind = entry.substr(0, space);
        auto address = space == std::string_view::npos ? std::string_view() : httptext::trimmed(entry.substr(space));
        if (httptext::equalsIgnoringCase(kind, "DIRECT") && address.empty())
            choices.emplace_back(std::nullopt);
        else if (httptext::equalsIgnoringCase(kind, "PROXY") || httptext::equalsIgnoringCase(kind, "HTTP")) {
            if (auto origin = proxyOrigin(address))
                choices.emplace_back(origin);
        }
    }
    return choices;
}

}
