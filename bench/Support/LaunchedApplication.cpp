/*
 * Brings the application up on a fresh temporary home at a given screen scale and launches it, and
 * tears it down in reverse order, leaving no singletons or home behind.
 */
#include "Support/LaunchedApplication.h"

#include "App/MainInterface.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"

#include <cstdlib>
#include <string>

namespace pelmo::bench {

LaunchedApplication::LaunchedApplication(double scale)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it is given the string's writable buffer.
    home = mkdtemp(pattern.data());
    // The reset clears singletons left by an earlier instance before the new home applies.
    platform::Singletons::resetAll();
    (void)platform::Paths::setHome(home);
    platform::Device::current().setScreenScale(scale);
    delegate = MainInterface::load();
    platform::Application::shared().launch();
}

LaunchedApplication::~LaunchedApplication()
{
    platform::Application::shared().terminate();
    delegate.reset();
    platform::Singletons::resetAll();
    std::error_code error;
    std::filesystem::remove_all(home, error);
}

}
