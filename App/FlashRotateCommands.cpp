/*
 * Provides the tool command, which reaches the fill-flash or rotate tool by running other
 * simulator commands in turn, as a person would: edit on the store's last photo id, tap Options,
 * then tap the tool's entry. The && chain stops at the first command that fails.
 */
#include "App/FlashRotateCommands.h"

#include "App/Simulator.h"
#include "Classes/Model/VKDataSource.h"

#include <string>

using Arguments = std::vector<std::string>;

namespace {

// As a person reaches the tool: the newest photo in the editor, then the tool in its menu.
bool openTool(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 1 || (arguments[0] != "flash" && arguments[0] != "rotate"))
        return simulator.fail("usage: tool flash | tool rotate");
    const auto id = VKDataSource::sharedDataSource()->getLastPhotoID();
    if (id <= 0)
        return simulator.fail("tool: there is no photo to edit");
    // Fill Flash holds a blank, so it goes in double quotes for the tap command's parsing.
    const std::string entry = arguments[0] == "flash" ? "\"Fill Flash\"" : "Rotate";
    return simulator.execute("edit " + std::to_string(id)) && simulator.execute("tap Options")
        && simulator.execute("tap " + entry);
}

}

std::vector<SimulatorCommand> flashRotateCommands()
{
    return {
        { "tool", "flash | rotate",
            "open the newest photo in the editor and its fill-flash or rotate tool, as a person would",
            { "tool flash", "tool rotate" }, openTool },
    };
}
