/*
 * Provides croptool, which reaches the crop tool through the same simulator commands a person's
 * taps would use: edit on the newest photo, then Options, then Crop.
 */
#include "App/CropCommands.h"

#include "App/Simulator.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"

#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

// As a person reaches the tool: the newest photo in the editor, then Crop in its menu.
bool cropTool(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty())
        return simulator.fail("usage: croptool");
    auto store = VKDataSource::sharedDataSource();
    // The cast fails when the last id names a video or nothing. A photo whose image cannot be
    // generated ends in the same no-photo message.
    auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(store->getLastPhotoID()));
    auto full = photo ? photo->generateImage() : std::nullopt;
    if (!full)
        return simulator.fail("there is no photo to crop");
    // Stops at the first nested command that fails. That command has already reported its own
    // failure, so only false is returned here.
    if (!simulator.execute("edit " + std::to_string(photo->mPrimaryId())) || !simulator.execute("tap Options")
        || !simulator.execute("tap Crop"))
        return false;
    simulator.out() << "cropping photo " << photo->mPrimaryId() << " (" << full->pixelWidth() << " x "
                    << full->pixelHeight() << ")\n";
    return true;
}

}

std::vector<SimulatorCommand> cropCommands()
{
    return {
        { "croptool", "", "open the newest photo in the editor and its crop tool, as a person would", { "croptool" },
            cropTool },
    };
}
