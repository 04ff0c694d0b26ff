/*
 * Provides the album command, which either puts one file into the platform photo album or prints
 * every album item as a kind column followed by its file name.
 */
#include "App/AlbumCommands.h"

#include "App/Simulator.h"
#include "Platform/UI/PhotoAlbum.h"

#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

bool album(Simulator& simulator, const Arguments& arguments)
{
    // The argument count is checked together with the verb, so "album add" with no file, or with
    // two files, falls through to the usage failure.
    if (arguments.size() == 2 && arguments[0] == "add") {
        auto added = platform::PhotoAlbum::addFile(arguments[1]);
        if (!added)
            return simulator.fail("not a picture or movie that could be added: " + arguments[1]);
        // The printed name is taken from the item the album returned, not from the argument path.
        simulator.out() << "added " << added->filename().string() << "\n";
        return true;
    }
    if (arguments.size() == 1 && arguments[0] == "list") {
        for (const auto& item : platform::PhotoAlbum::items())
            simulator.out() << (item.kind == platform::PhotoAlbum::Kind::Picture ? "picture " : "movie   ")
                            << item.path.filename().string() << "\n";
        return true;
    }
    return simulator.fail("usage: album add FILE | album list");
}

}

std::vector<SimulatorCommand> albumCommands()
{
    return {
        { "album", "add FILE | list",
            "put a picture (.jpg, .png) or movie (.mov, .mp4) into the photo album, or list the album",
            { "album add /tmp/beach.jpg", "album add /tmp/clip.mov", "album list" }, album },
    };
}
