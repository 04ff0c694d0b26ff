// Proxy auto-configuration scripts as a hostile network might serve them: the first line is the
// address asked about, the rest the script. Whatever the script does, the sandbox must come back
// (the engine's time and memory limits hold, regular expressions and built-ins included), never
// crash, never look a name up on the network, and always leave a way to go: the choices are never
// empty, and each proxy named has a host and a port. Of an https address the script may learn
// scheme, host and port only.
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/HTTPProxyAutoConfiguration.h"
#include "Platform/Foundation/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Loopback names only: a fuzzer sends nothing to the network.
std::optional<std::string> loopbackOnly(const std::string& host)
{
    if (host == "localhost" || host == "127.0.0.1")
        return std::string("127.0.0.1");
    return std::nullopt;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (platform::Console::setQuiet(true), true);
    (void)quiet;
    std::string input(reinterpret_cast<const char*>(data), size);
    auto newline = input.find('\n');
    std::string url = newline == std::string::npos ? "https://a.example/p?token=t" : input.substr(0, newline);
    std::string script = newline == std::string::npos ? input : input.substr(newline + 1);
    auto parsed = platform::URL::parse(url);
    std::string host = parsed ? parsed->host() : std::string();

    platform::HTTPProxyAutoConfiguration sandbox(script, { 0.2, 2 * 1024 * 1024 }, loopbackOnly);
    // The script answers with the address it was told, so that what it learnt can be checked.
    platform::HTTPProxyAutoConfiguration echo("function FindProxyForURL(u, h) { return u; }", {}, loopbackOnly);
    std::string failure;
    auto told = echo.findProxyForURL(url, host, failure);
    if (parsed && parsed->scheme() == "https" && told != "https://" + parsed->hostField() + "/")
        std::abort();

    auto choices = sandbox.choicesForURL(url, host);
    if (choices.empty())
        std::abort();
    // The input read as an answer too: the parser of answers keeps only usable proxies.
    auto read = platform::HTTPProxyAutoConfiguration::choicesInAnswer(input);
    choices.insert(choices.end(), read.begin(), read.end());
    for (const auto& choice : choices) {
        if (choice && (choice->host.empty() || choice->port == 0))
            std::abort();
    }
    return 0;
}
