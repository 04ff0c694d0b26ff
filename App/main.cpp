#include "App/MainInterface.h"
#include "App/Simulator.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"

#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <string>

namespace {

struct Options {
    std::string home;
    double scale = 1.0;
    std::optional<std::string> script;
};

void printUsage(std::ostream& out)
{
    out << "usage: pelmo [--home DIR] [--scale 1|2] [--script FILE]\n"
           "  --home DIR      the application's home folder (default: $PELMO_HOME, else ./pelmo-home)\n"
           "  --scale 1|2     pixels per point of the screen (default 1)\n"
           "  --script FILE   run the commands of FILE and quit, instead of reading the terminal\n";
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    const char* fromEnvironment = std::getenv("PELMO_HOME");
    options.home = fromEnvironment && *fromEnvironment ? fromEnvironment : "pelmo-home";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--home" && hasValue) {
            options.home = argv[++i];
        } else if (option == "--scale" && hasValue) {
            const std::string scale = argv[++i];
            if (scale != "1" && scale != "2")
                return std::nullopt;
            options.scale = std::stod(scale);
        } else if (option == "--script" && hasValue) {
            options.script = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}

int main(int argc, char** argv)
{
    auto options = parseOptions(argc, argv);
    if (!options) {
        printUsage(std::cerr);
        return 2;
    }
    if (!platform::Paths::setHome(options->home)) {
        std::cerr << "Cannot make the home folder " << options->home << "\n";
        return 1;
    }
    platform::Device::current().setScreenScale(options->scale);
    std::cout << "Pelmo home: " << platform::Paths::home().string() << "\n";
    // The saved cookies are often logins: a file found open to others is made private at once.
    platform::HTTPCookieStorage::shared().prepare();

    // The web server allocates and frees a reply's worth of memory for every request; without
    // this the allocator hands the top of the heap back to the system after each one and faults
    // it in again for the next.
    ::mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    MainInterface::load();
    auto& application = platform::Application::shared();
    application.launch();

    Simulator simulator(std::cout);
    if (!simulator.commandsAreUnique()) {
        application.terminate();
        return 1;
    }
    const bool succeeded = options->script ? simulator.runScript(*options->script) : simulator.runInteractive(std::cin);
    application.terminate();
    return succeeded ? 0 : 1;
}
