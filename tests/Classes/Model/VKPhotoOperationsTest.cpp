/*
 * Tests the photo operations queue. Making the shared queue creates the photos folder, and a
 * thumbnail is made on request from a saved full-size file, announced, and written as a 128×128
 * raw RGB file. photoWithoutThumbnail sets up a row and folder as an earlier run leaves them, with
 * the original file when one is given. createThumbnail is also called directly, to show it writes
 * nothing when the slot is already in progress or the picture cannot be read.
 */
#include "Classes/Model/VKPhotoOperations.h"
#include "MediaFixture.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

using platform::FileManager;

class VKPhotoOperationsTest : public MediaFixture {
protected:
    // A saved photo as an earlier run left it: its full-size file and a row, no thumbnail yet.
    std::shared_ptr<VKMediaBase> photoWithoutThumbnail(std::int64_t mediaId, const platform::Data& original)
    {
        auto library = store();
        sql("INSERT INTO Photos (ID, Locked, SaveState) VALUES (" + std::to_string(mediaId) + ", 0, 2);");
        auto record = library->getMediaforID(mediaId);
        EXPECT_TRUE(FileManager::createDirectory(record->folderPath()));
        // An empty original writes no file, leaving a picture that cannot be read.
        if (!original.empty()) {
            EXPECT_TRUE(FileManager::writeAtomically(record->getAbsouluteMediaPath(), original));
        }
        return record;
    }
};

TEST_F(VKPhotoOperationsTest, MakingTheQueueMakesThePhotosFolder)
{
    ASSERT_FALSE(FileManager::fileExists(VKMediaBase::photoBaseFolder()));
    VKPhotoOperations::sharedPhotoOperations();
    EXPECT_TRUE(FileManager::isDirectory(VKMediaBase::photoBaseFolder()));
}

TEST_F(VKPhotoOperationsTest, ThumbnailIsMadeOnDemandFromTheFullSizeFile)
{
    auto record = photoWithoutThumbnail(4, photo(1600, 1200).jpegData(0.9));
    int announced = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ThumbnailCreatedNotif, record.get(), [&](const platform::Notification&) { ++announced; });
    record->generateThumbnail();
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return announced == 1; }));
    EXPECT_TRUE(record->isThumnailGenerated());
    // 128 × 128 pixels × 3 bytes = 49152.
    EXPECT_EQ(FileManager::fileSize(record->getAbsouluteThumbnailPath()), 49152u);
    EXPECT_EQ(sql("SELECT quote(States) FROM Photos WHERE ID=4;"), "X'0000000002000000'\n");

    // Red grows to the right and green downward in the picture.
    auto raw = pelmo::test::readFileBytes(record->getAbsouluteThumbnailPath());
    // Bytes run row by row, three to a pixel. Index 0 is the top-left red, 127 × 3 is the red of
    // the last pixel in the first row, and 127 × 384 + 1 is the green of the first pixel in the
    // last row, 384 being 128 × 3.
    EXPECT_LT(raw[0], 16);
    EXPECT_GT(raw[127 * 3], 230) << "top-right is red";
    EXPECT_GT(raw[127 * 384 + 1], 230) << "bottom-left is green";
}

TEST_F(VKPhotoOperationsTest, ASlotAlreadyUnderWayOrAnUnreadablePictureWritesNothing)
{
    auto busy = photoWithoutThumbnail(4, photo(64, 48).jpegData(0.9));
    const platform::Data underWay { 0, 0, 0, 0, 1, 0, 0, 0 };
    // These States bytes put the thumbnail slot in progress, as the check below reads back, the
    // way a request already under way would.
    busy->setStates(&underWay);
    VKPhotoOperations::createThumbnail(*busy);
    EXPECT_FALSE(FileManager::fileExists(busy->getAbsouluteThumbnailPath())) << "a second request for the same record";
    EXPECT_EQ(busy->getMediaState(VKMediaStateSlotThumbnail), VKMediaStateInProgress);

    auto broken = photoWithoutThumbnail(5, {});
    VKPhotoOperations::createThumbnail(*broken);
    EXPECT_FALSE(FileManager::fileExists(broken->getAbsouluteThumbnailPath()));
    EXPECT_EQ(broken->getMediaState(VKMediaStateSlotThumbnail), VKMediaStateNone) << "a later request tries again";
}
