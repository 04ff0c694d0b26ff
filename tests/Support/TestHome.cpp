/*
 * Makes a unique temporary folder the platform's home for one test, resetting singletons and user
 * defaults when it starts and again when it ends, then deletes the folder and ignores any error.
 */
#include "Support/TestHome.h"

#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

TestHome::TestHome()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern then names the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary home");
    root_ = pattern;
    if (!platform::Paths::setHome(root_))
        throw std::runtime_error("cannot lay out the temporary home");
    simulateRestart();
}

TestHome::~TestHome()
{
    simulateRestart();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

void TestHome::simulateRestart()
{
    platform::Singletons::resetAll();
    platform::UserDefaults::resetStandard();
}
