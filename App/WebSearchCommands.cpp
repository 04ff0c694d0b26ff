#include "App/WebSearchCommands.h"

#include "App/Simulator.h"
#include "App/StandInService.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"

#include <memory>
#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

constexpr std::string_view standInScript = "bing-standin.py";

std::unique_ptr<StandInService>& runningService()
{
    // One service for the whole program; a repeated start reuses it.
    static std::unique_ptr<StandInService> service;
    return service;
}

// The stand-in reads how to answer from here before every request.
std::filesystem::path answersFile()
{
    return platform::Paths::temporaryDirectory() / "websearch-answers.json";
}

std::filesystem::path requestLog()
{
    return platform::Paths::temporaryDirectory() / "websearch-requests.log";
}

bool start(Simulator& simulator)
{
    auto& running = runningService();
    if (!running) {
        if (!platform::FileManager::writeAtomically(answersFile(), "{}", 0644))
            return simulator.fail("cannot write " + answersFile().string());
        running = StandInService::start(
            standInScript, { "--script", answersFile().string(), "--log", requestLog().string() });
    }
    // Also reached when the launch above answered nothing. The pointer stays empty then, so a
    // later start tries again.
    if (!running)
        return simulator.fail(
            "the image search stand-in did not start (" + StandInService::scriptPath(standInScript).string() + ")");
    const std::string address = running->address() + "/xml.aspx?";
    platform::UserDefaults::standard().setObjectForKey(platform::Value(address), VKSettingsKeys::BingServiceURL);
    simulator.out() << "image search service at " << address << " (requests logged to " << requestLog().string()
                    << ")\n";
    return true;
}

// "search=stall picture=broken" becomes {"search": "stall", "picture": "broken"}.
bool answer(Simulator& simulator, const Arguments& arguments)
{
    std::string json = "{";
    // Starts at 1 because arguments[0] is "answer". With no pairs the file becomes {}.
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        auto equals = arguments[index].find('=');
        if (equals == std::string::npos)
            return simulator.fail("usage: websearch answer KEY=VALUE ...");
        auto key = arguments[index].substr(0, equals);
        auto value = arguments[index].substr(equals + 1);
        // Keys and values are written into the JSON unescaped, so quotes and backslashes are
        // refused.
        if (key.find_first_of("\"\\") != std::string::npos || value.find_first_of("\"\\") != std::string::npos)
            return simulator.fail("keys and values are plain words");
        // Every value is written as a JSON string: total=5 gives "total": "5".
        json += (index > 1 ? ", \"" : "\"") + key + "\": \"" + value + "\"";
    }
    json += "}";
    if (!platform::FileManager::writeAtomically(answersFile(), json, 0644))
        return simulator.fail("cannot write " + answersFile().string());
    return true;
}

// The setting keeps the stopped service's address, so that a search then fails as it does when
// the service cannot be reached.
bool websearch(Simulator& simulator, const Arguments& arguments)
{
    const std::string what = arguments.empty() ? "" : arguments[0];
    // stop also succeeds when nothing is running.
    if (what == "stop" && arguments.size() == 1) {
        runningService().reset();
        simulator.out() << "the image search service stopped\n";
        return true;
    }
    if (what == "start" && arguments.size() == 1)
        return start(simulator);
    // answer only writes the file; it neither needs nor starts the service.
    if (what == "answer")
        return answer(simulator, arguments);
    return simulator.fail("usage: websearch start|stop|answer KEY=VALUE ...");
}

}

std::vector<SimulatorCommand> webSearchCommands()
{
    return {
        { "websearch", "start|stop|answer KEY=VALUE ...",
            "run the stand-in image search service on 127.0.0.1 and point the setting at it, stop it, or tell it "
            "how to answer (search=normal|empty|error|malformed|huge|nothumbs|stall, "
            "picture=normal|broken|stall|missing, total=N)",
            { "websearch start", "websearch answer search=stall picture=broken", "websearch stop" }, websearch },
    };
}
