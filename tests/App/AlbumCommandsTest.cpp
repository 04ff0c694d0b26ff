/*
 * Drives the simulator's album commands on files written into a scratch folder, then checks the
 * album listing and the bytes of a copied movie; the simulator writes its replies into the shared
 * stream, which the test empties before the listing so only that is compared.
 */
#include "App/Simulator.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/PhotoAlbum.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <sstream>

namespace {

class AlbumCommandsTest : public HomeTest {
protected:
    bool run(const std::string& line) { return simulator.execute(line); }

    std::ostringstream out;
    Simulator simulator { out };
    pelmo::test::ScratchFolder scratch;
};

TEST_F(AlbumCommandsTest, AddsPicturesAndMoviesInOrderAndRefusesOtherFiles)
{
    for (const char* name : { "beach.JPG", "clip.mov", "notes.txt" })
        ASSERT_TRUE(platform::FileManager::writeAtomically(scratch / name, std::string_view("bytes")));
    EXPECT_TRUE(run("album add " + (scratch / "beach.JPG").string()));
    EXPECT_TRUE(run("album add " + (scratch / "clip.mov").string()));
    // A text file and a missing path are both refused, and neither shows up in the listing below.
    EXPECT_FALSE(run("album add " + (scratch / "notes.txt").string()));
    EXPECT_FALSE(run("album add " + (scratch / "missing.jpg").string()));
    out.str("");
    EXPECT_TRUE(run("album list"));
    // Accepted files are renamed in the order added, with the picture's extension lower-cased: the
    // JPG becomes IMG_0001.jpg.
    EXPECT_EQ(out.str(), "picture IMG_0001.jpg\nmovie   VID_0002.mov\n");
    EXPECT_EQ(platform::FileManager::readFile(platform::PhotoAlbum::folder() / "VID_0002.mov"),
        platform::dataFromString("bytes"));
}

}
