#include "App/LibrarySummary.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Platform/Foundation/Paths.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const char* fromEnvironment = std::getenv("PELMO_HOME");
    std::string home = fromEnvironment && *fromEnvironment ? fromEnvironment : "pelmo-home";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc)
            home = argv[++i];
    }
    if (!platform::Paths::setHome(home)) {
        std::cerr << "Cannot make the home folder " << home << "\n";
        return 1;
    }
    VKDefaultSettings::registerDefaults();
    VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
    std::cout << "Pelmo home: " << platform::Paths::home().string() << "\n";
    if (!LibrarySummary::print(std::cout)) {
        std::cerr << "The photo library cannot be opened.\n";
        return 1;
    }
    return 0;
}
