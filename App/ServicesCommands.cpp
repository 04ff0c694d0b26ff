/*
 * Implements the simulator's services command by dispatching on its first word to local, public,
 * fail and log. One ServicesStandIn lives in a function-local static: local starts it on first use
 * and reuses it afterwards, public drops it, and fail and log refuse to run until local has
 * started it. Results go to simulator.out() and errors go through simulator.fail, whose result
 * each handler passes on.
 */
#include "App/ServicesCommands.h"

#include "App/ServicesStandIn.h"
#include "App/Simulator.h"
#include "Platform/Foundation/Paths.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

std::unique_ptr<ServicesStandIn>& runningStandIn()
{
    // Static, so the server outlives the command that started it; it goes when public resets it or
    // when the program ends.
    static std::unique_ptr<ServicesStandIn> standIn;
    return standIn;
}

std::filesystem::path requestLog()
{
    // The path is fixed, so every start logs to the same file.
    return platform::Paths::temporaryDirectory() / "services-requests.jsonl";
}

bool local(Simulator& simulator)
{
    auto& standIn = runningStandIn();
    // A second local keeps the running server; it only points the settings at it again and
    // reprints them.
    if (!standIn)
        standIn = ServicesStandIn::start(requestLog());
    if (!standIn)
        return simulator.fail("the services stand-in did not start (scripts/services-standin.py)");
    standIn->pointApplicationHere();
    const auto& settings = standIn->settings();
    for (std::size_t index = 0; index < settings.size(); ++index)
        simulator.out() << settings.keyAt(index) << " = " << settings.valueAt(index).stringValue() << "\n";
    // The test keys' values stay out of the console, as every key's do.
    simulator.out() << standIn->credentials().size() << " test keys for this run; requests logged to "
                    << requestLog().string() << "\n";
    return true;
}

bool publicServices(Simulator& simulator)
{
    // Does not depend on a running server; with none, the reset below does nothing.
    ServicesStandIn::pointApplicationAtPublicServices();
    runningStandIn().reset();
    simulator.out() << "the settings point at the public services again\n";
    return true;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

bool takesCode(const platform::Dictionary& codes, const std::string& code)
{
    // An exact entry is checked first, so a listed numeric code is taken even without a NUMBER
    // entry. With codes {hold, NUMBER}, "401" passes through NUMBER, while "4o1", "-1" and "" are
    // refused.
    const bool number = !code.empty() && std::ranges::all_of(code, [](unsigned char c) { return std::isdigit(c); });
    return codes.contains(code) || (number && codes.contains(ServicesStandIn::anyNumber));
}

void listCodes(Simulator& simulator, const std::string& service, const platform::Dictionary& codes)
{
    simulator.out() << service << ":\n";
    constexpr std::size_t column = 11;
    for (std::size_t index = 0; index < codes.size(); ++index) {
        std::string code = codes.keyAt(index);
        // Pads the code to 11 characters, and always to at least one space after it: "401" gets 8
        // spaces, a 12-character code gets one.
        code.resize(std::max(column, code.size() + 1), ' ');
        simulator.out() << "  " << code << codes.valueAt(index).stringValue() << "\n";
    }
}

// Without a code, the codes of the service (or of every service) and what each does.
bool fail(Simulator& simulator, const Arguments& arguments)
{
    // arguments[0] is the word "fail" itself, so sizes 1, 2 and 3 mean no service, a service, and
    // a service with a code.
    if (arguments.size() > 3)
        return simulator.fail("usage: services fail [SERVICE [CODE]]");
    if (!runningStandIn())
        return simulator.fail("the stand-ins are not running (services local)");
    const auto failures = runningStandIn()->failures();
    if (!failures)
        return simulator.fail("the stand-in server did not answer");
    if (arguments.size() == 1) {
        for (std::size_t index = 0; index < failures->size(); ++index) {
            // Services whose value is not a dictionary are left out without a word.
            if (const auto* codes = failures->valueAt(index).dictionary())
                listCodes(simulator, failures->keyAt(index), *codes);
        }
        return true;
    }
    const auto& service = arguments[1];
    const auto* codes = failures->get(service).dictionary();
    // A service without a dictionary of codes counts as unknown, and the message names every
    // service the server reported.
    if (!codes)
        return simulator.fail(
            "the stand-ins know no service \"" + service + "\"; they play " + joined(failures->keys()));
    if (arguments.size() == 2) {
        listCodes(simulator, service, *codes);
        return true;
    }
    const auto& code = arguments[2];
    // Checked here first so that the error can list the service's codes; the server can still
    // refuse below.
    if (!takesCode(*codes, code))
        return simulator.fail("the " + service + " stand-in knows no failure \"" + code
            + "\"; its codes: " + joined(codes->keys()) + " (services fail " + service + " says what each does)");
    if (!runningStandIn()->fail(service, code))
        return simulator.fail("the stand-in server did not take the failure");
    return true;
}

bool log(Simulator& simulator)
{
    if (!runningStandIn())
        return simulator.fail("the stand-ins are not running (services local)");
    auto entries = runningStandIn()->log();
    if (!entries)
        return simulator.fail("the stand-in server did not answer");
    for (const auto& entry : *entries) {
        const auto* fields = entry.dictionary();
        // Entries that are not dictionaries are skipped.
        if (!fields)
            continue;
        simulator.out() << fields->get("service").stringValue() << " " << fields->get("method").stringValue() << " "
                        << fields->get("path").stringValue() << " (" << fields->get("body_size").stringValue()
                        << " bytes): " << fields->get("verdict").stringValue() << "\n";
    }
    return true;
}

bool services(Simulator& simulator, const Arguments& arguments)
{
    // With no arguments the empty word falls through to the usage message; fail checks its own
    // argument count, and the other words must stand alone.
    const std::string what = arguments.empty() ? "" : arguments[0];
    if (what == "local" && arguments.size() == 1)
        return local(simulator);
    if (what == "public" && arguments.size() == 1)
        return publicServices(simulator);
    if (what == "fail")
        return fail(simulator, arguments);
    if (what == "log" && arguments.size() == 1)
        return log(simulator);
    return simulator.fail("usage: services local|public|fail [SERVICE [CODE]]|log");
}

}

std::vector<SimulatorCommand> servicesCommands()
{
    return {
        { "services", "local|public|fail [SERVICE [CODE]]|log",
            "point the web services at the stand-ins on 127.0.0.1 for this run (their test keys and certificate "
            "authority too), or back at the public ones; script the next answer of one stand-in (without a code: "
            "list the services and the codes each takes); list what the stand-ins received and what they found "
            "wrong",
            { "services local", "services fail", "services fail twitter 401", "services fail twitvid hold",
                "services log", "services public" },
            services },
    };
}
