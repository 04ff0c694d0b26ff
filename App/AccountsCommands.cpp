/*
 * Turns simulator commands into the Facebook, Flickr, Picasa and YouTube account screens, each
 * wrapped in a navigation controller with a black bar and presented modally over the camera
 * screen. Each handler first checks its arguments, then resolves a video id against the shared
 * data source where one is needed, then sets up the screen, and only then calls present. Because
 * of that order, a refused command never puts a screen on show. Failures are reported through the
 * simulator and returned, and accountsCommands lists the handlers as the simulator's command
 * table.
 */
#include "App/AccountsCommands.h"

#include "App/Simulator.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/Flickr/NXFlickrViewController.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Share/NXFacebookViewController.h"
#include "Classes/Share/NXPicasaViewController.h"
#include "Classes/Share/YouTube/VKYouTubeShareController.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"

#include <charconv>

using Arguments = std::vector<std::string>;

namespace {

// Fails without presenting when there is no app delegate or root controller, or when the camera
// already shows a modal screen. In those cases the caller's screen is simply dropped.
bool present(Simulator& simulator, const std::shared_ptr<platform::ViewController>& screen)
{
    auto delegate = PelmoAppDelegate::appDelegate();
    auto camera = delegate ? delegate->mRootViewController() : nullptr;
    if (!camera)
        return simulator.fail("the camera screen is not there");
    if (camera->modalViewController())
        return simulator.fail("another screen covers the camera");
    auto navigation = platform::NavigationController::create(screen);
    navigation->navigationBar().setBarStyle(platform::BarStyle::Black);
    camera->presentModalViewController(navigation, true);
    return true;
}

// A stored video's id, or nothing after saying why.
std::optional<std::int64_t> videoId(Simulator& simulator, const std::string& text)
{
    std::int64_t id = 0;
    // from_chars must consume the whole text. "3x" parses as 3 but leaves end short of the text's
    // end, so it counts as no id and the data source is never asked.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    auto media = error == std::errc() && end == text.data() + text.size()
        ? VKDataSource::sharedDataSource()->getMediaforID(id)
        : nullptr;
    // Unparsable text, an unknown id and the id of a stored photo all end here with the same
    // message. Only a medium whose isVideo holds passes.
    if (!media || !media->isVideo()) {
        simulator.fail("no stored video has the id " + text);
        return std::nullopt;
    }
    return id;
}

bool facebook(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() > 1)
        return simulator.fail("usage: facebook [VIDEO-ID]");
    auto screen = NXFacebookViewController::initWithNibNameBundle();
    // No argument makes this a photo upload request. With an id, the flag is cleared and the
    // screen is given that video instead: "facebook 3" sets false, then active id 3.
    screen->setIsRequestForPhotoUpload(arguments.empty());
    if (!arguments.empty()) {
        auto id = videoId(simulator, arguments[0]);
        if (!id)
            return false;
        screen->setMActivePhotoId(*id);
    }
    return present(simulator, screen);
}

bool flickr(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty())
        return simulator.fail("usage: flickr");
    return present(simulator, NXFlickrViewController::create());
}

bool picasa(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty())
        return simulator.fail("usage: picasa");
    return present(simulator, NXPicasaViewController::create());
}

bool youtube(Simulator& simulator, const Arguments& arguments)
{
    // Unlike facebook, a video id is required here, and exactly one.
    if (arguments.size() != 1)
        return simulator.fail("usage: youtube VIDEO-ID");
    auto id = videoId(simulator, arguments[0]);
    if (!id)
        return false;
    auto screen = VKYouTubeShareController::initWithNibNameBundle();
    screen->setMActivePhotoId(*id);
    return present(simulator, screen);
}

}

// Each entry gives the name, the argument pattern, the help text, the examples and the handler.
// The examples that use id 3 pass only if a stored video has that id.
std::vector<SimulatorCommand> accountsCommands()
{
    return {
        { "facebook", "[VIDEO-ID]",
            "open the Facebook screen over the camera: for a photo caption, or to upload the stored video",
            { "facebook", "facebook 3" }, facebook },
        { "flickr", "", "open the Flickr screen over the camera (sign-in through the service's web page)", { "flickr" },
            flickr },
        { "picasa", "", "open the Picasa screen over the camera (sign-in with name and password)", { "picasa" },
            picasa },
        { "youtube", "VIDEO-ID", "open the YouTube screen over the camera for a stored video", { "youtube 3" },
            youtube },
    };
}
