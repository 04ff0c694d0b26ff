/*
 * Provides the twitter command. It takes no words, finds the camera screen only if nothing covers
 * it, and presents the Twitter screen in its photo layout inside a navigation controller as a
 * modal over the camera.
 */
#include "App/TwitterCommands.h"

#include "App/SettingsCommands.h"
#include "App/Simulator.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/Share/TwitterUploader/NXTwitterViewController.h"
#include "Platform/UI/NavigationController.h"

namespace {

bool twitter(Simulator& simulator, const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        return simulator.fail("usage: twitter");
    auto camera = uncoveredCamera(simulator);
    // uncoveredCamera has already said why, so false is returned without a message of its own.
    if (!camera)
        return false;
    auto screen = NXTwitterViewController::initWithNibName(NXTwitterViewController::PhotoLayout);
    camera->presentModalViewController(platform::NavigationController::create(screen), true);
    return true;
}

}

std::vector<SimulatorCommand> twitterCommands()
{
    return {
        { "twitter", "", "open the Twitter screen over the camera, to sign in and out (services local first)",
            { "twitter" }, twitter },
    };
}
