#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <fstream>

using pelmo::test::runProgram;

namespace {

std::optional<std::string> session(const pelmo::test::ScratchFolder& folder, const std::string& script)
{
    std::ofstream(folder / "session.txt") << script;
    return runProgram({ PELMO_BINARY_DIR "/pelmo", "--home", (folder / "home").string(), "--script",
        (folder / "session.txt").string() });
}

// The crop tool opened on the newest photo, driven by the simulator's touches: an ellipse cropped
// by a double tap, then the crop confirmed, which closes the tool.
TEST(CropCommands, OpensTheToolOnTheNewestPhotoAndCropsWithTouches)
{
    pelmo::test::ScratchFolder folder;
    auto output = session(folder,
        "wait 1\ntap Shutter\nwait 3\ncroptool\ntap Shape\ntap Ellipse\ndrag 160 205 170 215\n"
        "doubletap 170 215\nwait 0.5\ntap Crop\nalerts\npress OK\nwait 1\ntree\nquit\n");
    ASSERT_TRUE(output) << "the session failed";
    EXPECT_NE(output->find("cropping photo 1 (960 x 1280)"), std::string::npos) << *output;
    EXPECT_NE(output->find("buttons: \"Cancel\" \"OK\""), std::string::npos) << *output;
    const auto afterSave = output->substr(output->find("> press OK"));
    EXPECT_EQ(afterSave.find("Crop area"), std::string::npos) << afterSave;
}

TEST(CropCommands, RefusesWithoutAPhoto)
{
    pelmo::test::ScratchFolder folder;
    EXPECT_FALSE(session(folder, "croptool\nquit\n"));
}

}
