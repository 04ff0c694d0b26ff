/*
 * Tests a single media record against its row in Photos and its files. It covers the medium-image
 * size chosen for a screen scale, when the saved and thumbnail slots turn done, the thumbnail
 * notification, a size measured from files, the effect set, folder paths and video fields, and a
 * record kept past its store. newPhoto adds a photo through the store and fetches its record,
 * while savedRow inserts a bare row as an earlier run would leave it. Picture sizes and thumbnail
 * quality are checked by small Python scripts using PIL, and rows through the fixture's sql().
 */
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "MediaFixture.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Support/ConsoleCapture.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

using platform::FileManager;
using platform::Image;
using platform::Size;

namespace {

// Prints width x height and format, as in "854x640 JPEG". load() forces the whole file to be
// decoded, so a truncated file fails.
constexpr const char* pictureSize = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
print('%dx%d %s' % (im.size[0], im.size[1], im.format))
)";

// Mean absolute difference per byte between a raw thumbnail and PIL's own stretch of the picture.
constexpr const char* thumbnailDifference = R"(
import sys
from PIL import Image
data = open(sys.argv[2], 'rb').read()
assert len(data) == 128 * 128 * 3, len(data)
reference = Image.open(sys.argv[1]).convert('RGB').resize((128, 128), Image.BILINEAR).tobytes()
print(sum(abs(a - b) for a, b in zip(reference, data)) / len(data))
)";

}

class VKMediaRecordTest : public MediaFixture {
protected:
    std::shared_ptr<VKPhoto> newPhoto(const Image& image)
    {
        return std::dynamic_pointer_cast<VKPhoto>(store()->getMediaforID(store()->createAndAddPhoto(image)));
    }

    // A row as an earlier run left it, with no size known yet.
    std::shared_ptr<VKMediaBase> savedRow(std::int64_t mediaId, int kind)
    {
        auto library = store();
        // kind goes into column5. The tests pass 1 for a video, as isVideo then reports, and 0 for
        // a photo; SaveState 2 is the value a completed save leaves.
        sql("INSERT INTO Photos (ID, Locked, SaveState, column5) VALUES (" + std::to_string(mediaId) + ", 0, 2, "
            + std::to_string(kind) + ");");
        return library->getMediaforID(mediaId);
    }
};

TEST_F(VKMediaRecordTest, MediumImageIsReducedIntoTheScreenBoundsRoundedUp)
{
    struct Case {
        double scale;
        int width, height;
        int mediumWidth, mediumHeight;
    };
    // The expected sizes put the shorter side at 320 points times the scale, round the longer side
    // up and never enlarge. For example, 3264×2448 at scale 2 gives 640/2448 × 3264 = 853.3, so
    // 854; 1600×1200 at scale 1 gives 426.7, so 427; 200×100 stays as it is.
    const Case cases[] = {
        { 2.0, 3264, 2448, 854, 640 },
        { 2.0, 2448, 3264, 640, 854 },
        { 1.0, 1600, 1200, 427, 320 },
        { 1.0, 1000, 1000, 320, 320 },
        { 1.0, 200, 100, 200, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at scale " + std::to_string(c.scale));
        platform::Device::current().setScreenScale(c.scale);
        auto record = newPhoto(photo(c.width, c.height));
        ASSERT_TRUE(record->saveMediumImage(*record->mOriginialImage()));
        std::string expected = std::to_string(c.mediumWidth) + "x" + std::to_string(c.mediumHeight);
        EXPECT_EQ(python(pictureSize, { record->getMediumImagePath().string() }), expected + " JPEG");
        // The record's size and the row's Width and Height must both follow the medium image, not
        // the original.
        EXPECT_EQ(record->mSize(), (Size { double(c.mediumWidth), double(c.mediumHeight) }));
        EXPECT_EQ(sql("SELECT Width, Height FROM Photos WHERE ID=" + std::to_string(record->getPrimaryID()) + ";"),
            std::to_string(c.mediumWidth) + "|" + std::to_string(c.mediumHeight) + "\n");
    }
}

TEST_F(VKMediaRecordTest, SavingTheOriginalMarksItSavedOnlyOnceTheFileIsWritten)
{
    auto saved = newPhoto(photo(640, 480));
    EXPECT_FALSE(saved->isImageGenerated());
    ASSERT_TRUE(saved->saveOriginalImage(*saved->mOriginialImage()));
    EXPECT_EQ(saved->getMediaState(VKMediaStateSlotSaved), VKMediaStateDone);
    EXPECT_FALSE(saved->mOriginialImage()) << "the picture is let go once it is on disk";
    EXPECT_EQ(saved->getResolutionIndex(), 2);
    auto reread = saved->generateImage();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->size(), (Size { 640, 480 }));
    EXPECT_EQ(python(pictureSize, { saved->getAbsouluteMediaPath().string() }), "640x480 JPEG");
    EXPECT_EQ(sql("SELECT SaveState FROM Photos WHERE ID=" + std::to_string(saved->getPrimaryID()) + ";"), "2\n");

    // A folder where the file should go makes every write fail.
    auto blocked = newPhoto(photo(64, 48));
    // The record's folder is made first, so only the occupied path, not a missing parent, makes
    // the write fail.
    blocked->createDirectoryForMedia();
    ASSERT_TRUE(FileManager::createDirectory(blocked->getAbsouluteMediaPath() / "occupied"));
    EXPECT_FALSE(blocked->saveOriginalImage(*blocked->mOriginialImage()));
    EXPECT_EQ(blocked->getMediaState(VKMediaStateSlotSaved), VKMediaStateNone);
    EXPECT_TRUE(blocked->mOriginialImage()) << "an unsaved picture is kept";
    // SaveState stays 0 after the failed write, against 2 after the good save above.
    EXPECT_EQ(sql("SELECT SaveState FROM Photos WHERE ID=" + std::to_string(blocked->getPrimaryID()) + ";"), "0\n");
}

TEST_F(VKMediaRecordTest, ThumbnailIsAnnouncedOnceAfterTheRowKnowsIt)
{
    pelmo::test::ScratchFolder scratch;
    auto picture = photo(400, 300);
    pelmo::test::writeFileBytes(scratch / "picture.png", picture.pngData());
    auto record = newPhoto(picture);
    auto id = std::to_string(record->getPrimaryID());

    int announcements = 0;
    std::string blobWhenAnnounced;
    // Reading the States blob inside the observer shows what the row held at the very moment of
    // the announcement.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ThumbnailCreatedNotif, record.get(), [&](const platform::Notification&) {
            EXPECT_TRUE(platform::Thread::isMainThread());
            ++announcements;
            blobWhenAnnounced = sql("SELECT quote(States) FROM Photos WHERE ID=" + id + ";");
        });
    ASSERT_TRUE(record->saveThumbImage(picture));
    EXPECT_TRUE(record->isThumnailGenerated());
    // saveThumbImage returns before any announcement, which arrives only through the main loop.
    EXPECT_EQ(announcements, 0) << "the row is written on the main thread first";
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return announcements > 0; }));
    // Keeps the main loop running a moment longer so that a second, duplicate announcement would
    // be counted.
    platform::RunLoop::main().runFor(0.05);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(blobWhenAnnounced, "X'0000000002000000'\n");

    auto difference = python(
        thumbnailDifference, { (scratch / "picture.png").string(), record->getAbsouluteThumbnailPath().string() });
    // A mean below 4 per byte, on a 0 to 255 scale, lets the scaler differ slightly from PIL's
    // bilinear resize while rejecting a thumbnail that is far off.
    EXPECT_LT(std::stod(difference), 4.0);
}

TEST_F(VKMediaRecordTest, StateSlotsAndLockReachTheRow)
{
    auto record = newPhoto(photo(64, 48));
    auto row = "FROM Photos WHERE ID=" + std::to_string(record->getPrimaryID()) + ";";
    record->upDateStateTypeWithState(VKMediaStateSlotSaved, VKMediaStateInProgress);
    record->upDateStateTypeWithState(VKMediaStateSlotSynched, VKMediaStateDone);
    record->setLockedState(true);
    // SaveState and Locked are written at once, but the States blob is still NULL: that write
    // waits for the main loop, which the following wait runs.
    EXPECT_EQ(sql("SELECT SaveState, Locked, quote(States) " + row), "1|1|NULL\n")
        << "slot 4 and the lock are written at once";
    EXPECT_TRUE(record->isSynched());
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return sql("SELECT quote(States) " + row) != "NULL\n"; }));
    EXPECT_EQ(sql("SELECT quote(States) " + row), "X'0200000000000000'\n");

    // upDateStateTypeFromState changes the slot only when it holds the from state. The slot is
    // InProgress, so a change from None fails and one from InProgress to Done succeeds, writing
    // SaveState 2.
    EXPECT_FALSE(record->upDateStateTypeFromState(VKMediaStateSlotSaved, VKMediaStateNone, VKMediaStateDone));
    EXPECT_TRUE(record->upDateStateTypeFromState(VKMediaStateSlotSaved, VKMediaStateInProgress, VKMediaStateDone));
    EXPECT_EQ(sql("SELECT SaveState " + row), "2\n");
}

TEST_F(VKMediaRecordTest, UnknownSizeIsMeasuredFromTheFilesAndWrittenToTheRow)
{
    auto withMedium = savedRow(5, 0);
    ASSERT_TRUE(FileManager::createDirectory(withMedium->folderPath()));
    // Only the medium image exists; its measured 400×300 is taken as it is and written back into
    // the row.
    ASSERT_TRUE(withMedium->saveDataAtPath(photo(400, 300).jpegData(0.8), withMedium->getMediumImagePath()));
    EXPECT_EQ(withMedium->getSize(), (Size { 400, 300 }));
    EXPECT_EQ(sql("SELECT Width, Height FROM Photos WHERE ID=5;"), "400|300\n");

    // Without a medium image the full-size picture, fitted to the screen, stands in.
    auto onlyOriginal = savedRow(6, 0);
    ASSERT_TRUE(FileManager::createDirectory(onlyOriginal->folderPath()));
    ASSERT_TRUE(onlyOriginal->saveDataAtPath(photo(1000, 500).jpegData(0.8), onlyOriginal->getAbsouluteMediaPath()));
    // 1000×500 fitted to 320 points wide gives 320×160; the held 100×50 below grows to the same
    // size.
    EXPECT_EQ(onlyOriginal->getSize(), (Size { 320, 160 }));

    // A held picture is fitted to the screen too, and may grow.
    EXPECT_EQ(newPhoto(photo(100, 50))->getSize(), (Size { 320, 160 }));

    pelmo::test::ConsoleCapture console;
    auto video = savedRow(7, 1);
    // A video row with no files has nothing to measure. Each call prints the error and answers an
    // empty size, and the row keeps 0|0, so nothing is remembered between calls.
    EXPECT_EQ(video->getSize(), (Size {}));
    EXPECT_EQ(video->getSize(), (Size {}));
    const std::string message
        = "This error message is intended. It is assumed that the height or width of an image is cannot be zero\n";
    EXPECT_EQ(console.error(), message + message) << "told at every attempt";
    EXPECT_EQ(sql("SELECT Width, Height FROM Photos WHERE ID=7;"), "0|0\n");
}

TEST_F(VKMediaRecordTest, EffectSetRemembersValuesAndTheLastRemoval)
{
    auto record = newPhoto(photo(8, 8));
    EXPECT_EQ(record->effectCount(), 0);
    // -1 means no active effect; eDeletedEffect uses -1 the same way after resetDeletedEffect.
    EXPECT_EQ(record->effectSet().eActiveEffect, -1);
    record->addEffectWithValues(3, 0.4f);
    record->addEffectWithValues(13, 1.7f);
    record->setActiveEffect(13);
    EXPECT_TRUE(record->effectExists(3));
    EXPECT_FLOAT_EQ(record->getValueForEffect(3), 0.4f);
    EXPECT_EQ(record->effectCount(), 2);

    auto before = record->effectSet();
    record->removeEffect(3);
    EXPECT_FALSE(record->effectExists(3));
    // A removed effect reads as 1.0 rather than its old 0.4.
    EXPECT_FLOAT_EQ(record->getValueForEffect(3), 1.0f);
    EXPECT_EQ(record->effectSet().eDeletedEffect, 3);
    EXPECT_TRUE(before.bEffectsList[3]) << "the set is handed out as a copy";
    record->resetDeletedEffect();
    EXPECT_EQ(record->effectSet().eDeletedEffect, -1);

    record->addEffectWithValues(14, 2.0f);
    // Effect 13 was accepted above, so 14 is the first id ignored.
    EXPECT_FALSE(record->effectExists(14)) << "ids past the last effect are ignored";
    record->resetAllEffects();
    EXPECT_EQ(record->effectCount(), 0);
    EXPECT_EQ(record->effectSet().eActiveEffect, -1);
}

TEST_F(VKMediaRecordTest, PathsFolderAndVideoFieldsFollowTheID)
{
    auto video = store()->createAndAddVideoWithDuration(42.0);
    // Videos live under Documents/Videos/<id> and photos under Documents/Photos/<id>; each folder
    // holds the original, medium.jpg and thumbnail.raw.
    auto folder = home_.documents() / "Videos" / std::to_string(video->getPrimaryID());
    EXPECT_TRUE(FileManager::isDirectory(folder));
    EXPECT_EQ(video->getAbsouluteMediaPath(), folder / "original.mov");
    EXPECT_EQ(video->getAbsouluteThumbnailPath(), folder / "thumbnail.raw");
    EXPECT_EQ(video->getMediumImagePath(), folder / "medium.jpg");
    EXPECT_EQ(video->getOrientation(), 1);
    EXPECT_TRUE(video->isVideo());

    auto row = "FROM Photos WHERE ID=" + std::to_string(video->getPrimaryID()) + ";";
    EXPECT_EQ(sql("SELECT Duration, Orientation, SaveState " + row), "0.0|1|0\n") << "the real length comes later";
    video->setDuration(12.5);
    video->setOrientation(6);
    // saveMedia writes the duration and orientation set above and marks the row saved.
    video->saveMedia();
    EXPECT_EQ(sql("SELECT Duration, Orientation, SaveState " + row), "12.5|6|2\n");

    video->removeDirectoryForMedia();
    EXPECT_FALSE(FileManager::fileExists(folder));
    auto still = newPhoto(photo(8, 8));
    EXPECT_EQ(still->getAbsouluteMediaPath(),
        home_.documents() / "Photos" / std::to_string(still->getPrimaryID()) / "original.jpg");
    EXPECT_FALSE(still->isVideo());
}

TEST_F(VKMediaRecordTest, ARecordThatOutlivesItsStoreWritesNothing)
{
    auto record = savedRow(5, 1);
    EXPECT_TRUE(record->isVideo());
    relaunch();
    auto next = store();
    // These setters run after relaunch has replaced the store. The row still reads 0|2|0, so the
    // old record writes to no store at all.
    record->setLockedState(true);
    record->upDateStateTypeWithState(VKMediaStateSlotSaved, VKMediaStateInProgress);
    record->setImageSize({ 40, 30 });
    EXPECT_EQ(sql("SELECT Locked, SaveState, Width FROM Photos WHERE ID=5;"), "0|2|0\n")
        << "the next store's row is not this record's to change";
    EXPECT_FALSE(record->isVideo()) << "nothing left to ask";
    EXPECT_FALSE(next->getMediaforID(5)->getLockedState());
}
