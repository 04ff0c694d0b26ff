/*
 * Provides the edit command, which opens a library photo in the photo editor above whatever the
 * camera screen is showing. With no argument it takes the first id of the store's photo list; with
 * one argument it reads that argument as an integer id. The editor is prepared with the photo,
 * given the browser as its parent navigator, wrapped in a navigation controller and presented
 * modally. Each failure is reported through simulator.fail, and the command returns its result.
 */
#include "App/EditorCommands.h"

#include "App/Simulator.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Platform/UI/NavigationController.h"

#include <charconv>

using Arguments = std::vector<std::string>;

namespace {

bool edit(Simulator& simulator, const Arguments& arguments)
{
    auto delegate = PelmoAppDelegate::appDelegate();
    if (!delegate || !delegate->mRootViewController())
        return simulator.fail("the application is not running");
    auto store = VKDataSource::sharedDataSource();
    std::int64_t mediaId = -1;
    if (arguments.empty()) {
        const auto photos = store->getPhotosOnly();
        if (photos.empty())
            return simulator.fail("edit: the library has no photo");
        mediaId = photos.front();
    } else if (arguments.size() == 1) {
        const std::string& text = arguments[0];
        // The whole text must parse: "2" gives id 2, while "2x" stops at the x, so ptr falls short
        // of the end and the usage message is given.
        if (std::from_chars(text.data(), text.data() + text.size(), mediaId).ptr != text.data() + text.size())
            return simulator.fail("usage: edit [ID]");
    } else {
        return simulator.fail("usage: edit [ID]");
    }
    auto media = store->getMediaforID(mediaId);
    if (!media || media->isVideo())
        return simulator.fail("edit: no photo has that id");
    auto editor = VKEditController::create();
    editor->preProcessPhoto(mediaId);
    editor->setMParentNavigator(VKEditParentBrowser);
    auto camera = delegate->mRootViewController();
    auto top = std::static_pointer_cast<platform::ViewController>(camera);
    // Walks the chain of modal controllers to the last one, so the editor goes above a browser
    // already presented over the camera.
    while (auto presented = top->modalViewController())
        top = presented;
    top->presentModalViewController(platform::NavigationController::create(editor), true);
    return true;
}

}

std::vector<SimulatorCommand> editorCommands()
{
    return {
        { "edit", "[ID]", "open a photo (the newest when no id is given) in the photo editor, as the browser does",
            { "edit", "edit 2" }, edit },
    };
}
