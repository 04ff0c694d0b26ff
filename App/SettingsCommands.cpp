/*
 * Defines the simulator's settings and info commands. Both present a screen over the camera
 * through CaptureOverlayParts, once uncoveredCamera has found the root camera controller with
 * nothing presented over it. settings can then open one of three screens by selecting the matching
 * row of the settings root, as a tap would.
 */
#include "App/SettingsCommands.h"

#include "App/Simulator.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/CaptureOverlayParts.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/Settings/Screens/VKSettingsController.h"
#include "Platform/UI/NavigationController.h"

#include <algorithm>
#include <array>
#include <string_view>

using Arguments = std::vector<std::string>;

// Gives null after reporting through simulator.fail when the app delegate, its root controller, or
// an uncovered camera is missing; callers just return false.
std::shared_ptr<RootViewController> uncoveredCamera(Simulator& simulator)
{
    auto delegate = PelmoAppDelegate::appDelegate();
    auto camera = delegate ? delegate->mRootViewController() : nullptr;
    if (!camera) {
        simulator.fail("the camera screen is not there");
        return nullptr;
    }
    if (camera->modalViewController()) {
        simulator.fail("another screen covers the camera");
        return nullptr;
    }
    return camera;
}

namespace {

bool settings(Simulator& simulator, const Arguments& arguments)
{
    // The position in this array is the row in section 0 of the settings root: general 0, photos
    // 1, videos 2.
    constexpr std::array<std::string_view, 3> screens { "general", "photos", "videos" };
    // With no argument row stays at end, which means only the settings root opens.
    const auto row = arguments.empty() ? screens.end() : std::find(screens.begin(), screens.end(), arguments[0]);
    // More than one word, or a word outside the three, is refused before anything is presented.
    if (arguments.size() > 1 || (!arguments.empty() && row == screens.end()))
        return simulator.fail("usage: settings [general|photos|videos]");
    auto camera = uncoveredCamera(simulator);
    if (!camera)
        return false;
    CaptureOverlayParts::presentSettings(*camera);
    if (row == screens.end())
        return true;
    // As a tap on the root's row does.
    auto stack = std::dynamic_pointer_cast<platform::NavigationController>(camera->modalViewController());
    auto root = stack ? std::dynamic_pointer_cast<VKSettingsController>(stack->topViewController()) : nullptr;
    if (!root)
        return simulator.fail("the settings did not open");
    // Example: videos gives row 2, so the index path is {0, 2}.
    root->tableViewDidSelectRowAtIndexPath(*root->tableView(), { 0, static_cast<int>(row - screens.begin()) });
    return true;
}

bool info(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty())
        return simulator.fail("usage: info");
    auto camera = uncoveredCamera(simulator);
    if (!camera)
        return false;
    // Like settings, this only presents when the camera is uncovered; it takes no argument.
    CaptureOverlayParts::presentInfo(*camera);
    return true;
}

}

std::vector<SimulatorCommand> settingsCommands()
{
    return {
        { "settings", "[general|photos|videos]", "open the settings over the camera, or one of its screens",
            { "settings", "settings photos" }, settings },
        { "info", "", "open the information screen over the camera (its More tab shows ProductPageURL)", { "info" },
            info },
    };
}
