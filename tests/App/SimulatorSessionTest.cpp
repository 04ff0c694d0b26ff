#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <fstream>

using pelmo::test::runProgram;
using pelmo::test::runPython;

namespace {

// The program as a person starts it: a script that launches, looks and quits.
TEST(SimulatorSession, LaunchesTakesAScreenshotAndQuitsCleanly)
{
    pelmo::test::ScratchFolder folder;
    const auto shot = folder / "launch.png";
    std::ofstream(folder / "session.txt") << "# the first look at the application\n"
                                             "tree\n"
                                             "screenshot \""
                                          << shot.string() << "\"\nquit\n";

    auto output = runProgram({ PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--scale", "2",
        "--script", (folder / "session.txt").string() });
    ASSERT_TRUE(output) << "the session failed";
    EXPECT_NE(output->find("> tree\nWindow (0 0 320 480)\n  View (0 0 320 480)\n"), std::string::npos) << *output;
    EXPECT_NE(output->find("saved " + shot.string() + " (640 x 960 pixels)"), std::string::npos) << *output;

    // Read by an independent decoder: the whole screen, with the camera's preview (its pattern runs
    // from black to white) under the bars.
    auto seen = runPython("import sys\n"
                          "from PIL import Image\n"
                          "image = Image.open(sys.argv[1]).convert('RGB')\n"
                          "print(image.size, image.getextrema())\n",
        { shot.string() });
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, "(640, 960) ((0, 255), (0, 255), (0, 255))\n");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "home" / "Documents"));
}

TEST(SimulatorSession, AFailedCommandOrABadOptionMakesTheRunFail)
{
    pelmo::test::ScratchFolder folder;
    std::ofstream(folder / "session.txt") << "tap \"No such button\"\nquit\n";
    EXPECT_FALSE(runProgram({ PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--script",
        (folder / "session.txt").string() }));
    EXPECT_FALSE(runProgram({ PELMO_BINARY_DIR "/pelmo", "--scale", "3" }));
    // A folder is no script, though it opens as a stream.
    EXPECT_FALSE(runProgram(
        { PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--script", folder.path().string() }));
}

}
