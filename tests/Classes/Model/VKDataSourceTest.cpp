/*
 * Exercises the VKDataSource library against its SQLite database and media folders: queries by
 * kind and tag, shared records, creation of photos and videos, refused inserts, deletion, locking,
 * the opening pass that drops unsaved media and stray folders, and cleanUp. addLibrary builds
 * photos 1 and 3 and video 2, with tags, while photoFolder names a photo's folder. Tests change
 * rows with sql() and then relaunch so the store is rebuilt from disk. Some hold an exclusive
 * transaction on a second SQLite connection so that the library's own access fails.
 */
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "MediaFixture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/AlertView.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <thread>

using platform::FileManager;
using IDList = VKDataSource::IDList;

class VKDataSourceTest : public MediaFixture {
protected:
    // Photos 1 and 3 tagged, video 2; all saved.
    void addLibrary()
    {
        auto library = store();
        ASSERT_EQ(library->createAndAddPhoto(photo(32, 24)), 1);
        ASSERT_EQ(library->createAndAddVideoWithDuration(0)->getPrimaryID(), 2);
        ASSERT_EQ(library->createAndAddPhoto(photo(32, 24)), 3);
        // New media start with SaveState 0, and opening drops unsaved rows, so marking them 2
        // keeps all three across a relaunch.
        sql("UPDATE Photos SET SaveState=2;");
        ASSERT_TRUE(library->addTagToMedia("Holiday", 1));
        ASSERT_TRUE(library->addTagToMedia("Beach", 3));
        ASSERT_TRUE(library->addTagToMedia("Holiday", 3));
    }

    static std::filesystem::path photoFolder(std::int64_t mediaId)
    {
        return VKMediaBase::photoBaseFolder() / std::to_string(mediaId);
    }
};

TEST_F(VKDataSourceTest, QueriesSelectByKindAndTag)
{
    addLibrary();
    auto library = store();
    // getAll lists the newest id first.
    EXPECT_EQ(library->getAll(), (IDList { 3, 2, 1 }));
    EXPECT_EQ(library->getMediaOfType(VKMediaFilterPhotos), (IDList { 3, 1 }));
    EXPECT_EQ(library->getMediaOfType(VKMediaFilterVideos), (IDList { 2 }));
    // An unknown filter yields no list at all, not an empty one.
    EXPECT_FALSE(library->getMediaOfType(3));
    // "holi" finds "Holiday", so the tag match is partial and ignores case.
    EXPECT_EQ(library->getMediaWithTagOfType("holi", VKMediaFilterAll), (IDList { 3, 1 }));
    EXPECT_EQ(library->getMediaWithTagOfType("holi", VKMediaFilterVideos), IDList {});
    EXPECT_FALSE(library->getMediaWithTagOfType("holi", 3));
    // With several tags, only media carrying all of them are listed.
    EXPECT_EQ(library->getMediaWithTags({ "Beach", "Holiday" }), (IDList { 3 }));
    // A missing tag counts every medium of the kind. An unknown filter counts 0.
    EXPECT_EQ(library->getMediaCountWithTag(VKMediaFilterAll, std::nullopt), 3);
    EXPECT_EQ(library->getMediaCountWithTag(VKMediaFilterPhotos, "Holiday"), 2);
    EXPECT_EQ(library->getMediaCountWithTag(VKMediaFilterVideos, std::nullopt), 1);
    EXPECT_EQ(library->getMediaCountWithTag(3, std::nullopt), 0);
    EXPECT_EQ(library->getAllTagsOfMedia(3), (std::vector<std::string> { "Beach", "Holiday" }));
    EXPECT_EQ(library->getLastPhotoID(), 3);
    EXPECT_TRUE(library->isVideo(2));
    EXPECT_TRUE(library->isDataValid());
}

TEST_F(VKDataSourceTest, RecordsAreSharedAndTheListIsHandedOutAsACopy)
{
    addLibrary();
    relaunch();
    auto library = store();
    auto list = library->getAll();
    list.clear();
    EXPECT_EQ(library->getAll().size(), 3u) << "a caller's change stays the caller's";

    auto first = library->objectAtIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPrimaryID(), 3);
    EXPECT_EQ(library->getMediaforID(3), first);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKVideo>(library->objectAtIndex(1)));
    // Valid indexes run from 0 to the length minus one; anything outside that gives no record.
    EXPECT_FALSE(library->objectAtIndex(3)) << "an index equal to the length";
    EXPECT_FALSE(library->objectAtIndex(-1));
    EXPECT_FALSE(library->getMediaforID(99));

    // Threads asking for the same row at once all get the one record.
    std::vector<std::shared_ptr<VKMediaBase>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = library->getMediaforID(1); });
    for (auto& thread : threads)
        thread.join();
    // The set has one element only if all eight threads received the same shared record.
    EXPECT_EQ(std::set(seen.begin(), seen.end()).size(), 1u);
    EXPECT_TRUE(seen.front());
}

TEST_F(VKDataSourceTest, CreatedMediaGetRowsFoldersAndLocations)
{
    // The resolution index setting, stored as a 16-bit 1, is copied into each new photo.
    platform::UserDefaults::standard().setObjectForKey(platform::Value::fromShort(1), VKSettingsKeys::ResolutionIndex);
    auto library = store();
    // -1, -1 is how a medium without a location is stored.
    auto burst = library->createAndAddPhotoWithGeoTag(photo(32, 24), -1, -1);
    auto tagged = library->createAndAddPhotoWithGeoTag(photo(32, 24), 48.5, 2.25);
    auto video = library->createAndAddVideoWithDurationAndwithGeoTag(9.0, 10.5, -20.25);
    EXPECT_EQ(library->getAll(), (IDList { video->getPrimaryID(), tagged, burst }));
    EXPECT_EQ(std::dynamic_pointer_cast<VKPhoto>(library->getMediaforID(burst))->getResolutionIndex(), 1);
    EXPECT_FALSE(FileManager::fileExists(photoFolder(burst))) << "the creator writes a photo's files";
    EXPECT_TRUE(FileManager::isDirectory(video->folderPath()));
    // column5 is 1 only for the video, and every new row starts with SaveState 0.
    EXPECT_EQ(sql("SELECT ID, Locked, SaveState, column5, Latitude, Longitude, Duration FROM Photos ORDER BY ID;"),
        "1|0|0|0|-1.0|-1.0|0.0\n"
        "2|0|0|0|48.5|2.25|0.0\n"
        "3|0|0|1|10.5|-20.25|0.0\n");
    EXPECT_EQ(library->getLocationForMedia(burst), std::pair(-1.0, -1.0));
}

TEST_F(VKDataSourceTest, VideoFromAFileIsACopyMarkedSavedOrNothingAtAll)
{
    pelmo::test::ScratchFolder scratch;
    std::vector<std::uint8_t> movie(300000);
    // A byte pattern that does not repeat with a short period, so a truncated or shifted copy
    // cannot compare equal.
    for (std::size_t i = 0; i < movie.size(); ++i)
        movie[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    pelmo::test::writeFileBytes(scratch / "video.mov", movie);

    auto library = store();
    auto video = library->createVideoWithURLPath(scratch / "video.mov");
    ASSERT_TRUE(video);
    EXPECT_EQ(pelmo::test::readFileBytes(video->getAbsouluteMediaPath()), movie);
    EXPECT_TRUE(FileManager::fileExists(scratch / "video.mov")) << "the source stays";
    EXPECT_TRUE(video->isImageGenerated());
    // A copied video is marked saved (SaveState 2) at once.
    EXPECT_EQ(sql("SELECT ID, SaveState, column5 FROM Photos;"), "1|2|1\n");

    // A missing source adds no row and leaves no folder: only folder "1" remains.
    EXPECT_FALSE(library->createVideoWithURLPath(scratch / "missing.mov"));
    EXPECT_EQ(library->getAll(), (IDList { 1 }));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos;"), "1\n");
    EXPECT_EQ(FileManager::contentsOfDirectory(VKMediaBase::videoBaseFolder()), (std::vector<std::string> { "1" }));
}

// Media the database will not take are made all the same, and the person hears of it once a kind
// while the alert shows; the next opening that can write the database adopts them.
TEST_F(VKDataSourceTest, MediaTheDatabaseRefusesAreKeptForTheNextOpeningAndTold)
{
    pelmo::test::ScratchFolder scratch;
    pelmo::test::writeFileBytes(scratch / "video.mov", std::vector<std::uint8_t>(1000, 7));
    auto library = store();
    // From here on, new rows are refused, but the media are still created.
    refuseNewRows(true);
    const auto picture = photo(32, 24);
    const auto photoId = library->createAndAddPhoto(picture);
    auto record = std::dynamic_pointer_cast<VKPhoto>(library->getMediaforID(photoId));
    // Only this first photo gets its three files. The 8x8 photo made next gets none.
    ASSERT_TRUE(record && record->saveOriginalImage(picture) && record->saveMediumImage(picture)
        && record->saveThumbImage(picture));
    library->createAndAddPhoto(photo(8, 8));
    const auto video = library->createVideoWithURLPath(scratch / "video.mov");
    ASSERT_TRUE(video);

    std::vector<std::string> told;
    // Two photos were refused, but only one photo alert is expected: one per kind while the alert
    // shows.
    for (const auto& alert : platform::AlertView::shownAlerts())
        told.push_back(alert->title() + ": " + alert->message());
    platform::AlertView::resetRecord();
    const auto title = platform::localizedString("Save Failed") + ": ";
    EXPECT_EQ(told,
        (std::vector { title + platform::localizedString("PHOTO_NOT_RECORDED_ALERT_BODY"),
            title + platform::localizedString("VIDEO_NOT_RECORDED_ALERT_BODY") }));

    refuseNewRows(false);
    relaunch();
    // The next opening adopts the video and the photo with files. The 8x8 photo without files is
    // not adopted.
    EXPECT_EQ(store()->getAll(), (IDList { video->getPrimaryID(), photoId })) << "a photo without files is not kept";
}

TEST_F(VKDataSourceTest, DeletionRemovesRowsLinksFoldersAndRecords)
{
    addLibrary();
    for (auto mediaId : { 1, 3 })
        ASSERT_TRUE(FileManager::createDirectory(photoFolder(mediaId)));
    relaunch();
    auto library = store();
    auto gone = library->getMediaforID(1);

    // An empty list succeeds and changes nothing.
    EXPECT_TRUE(library->deleteMediasInArray({}));
    EXPECT_EQ(library->getAll().size(), 3u);

    EXPECT_TRUE(library->deleteMediaWithID(1));
    EXPECT_FALSE(FileManager::fileExists(gone->folderPath()));
    EXPECT_EQ(library->getAll(), (IDList { 3, 2 }));
    EXPECT_FALSE(library->getMediaforID(1));
    // Only photo 3's links to both tags remain.
    EXPECT_EQ(sql("SELECT PhotoID, TagID FROM PhotoTagID ORDER BY TagID;"),
        sql("SELECT 3, TagID FROM Tags WHERE Tag IN ('Beach', 'Holiday') ORDER BY TagID;"));

    EXPECT_TRUE(library->deleteMediasInArray({ 3, 2 }));
    EXPECT_EQ(library->getAll(), IDList {});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos; SELECT COUNT(*) FROM PhotoTagID;"), "0\n0\n");
    EXPECT_FALSE(FileManager::fileExists(photoFolder(3)));
}

TEST_F(VKDataSourceTest, LongListsAreLockedAndDeletedWhole)
{
    store();
    // A recursive CTE inserts 1200 already-saved rows straight into the table, with ids 1 to 1200.
    sql("WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n WHERE id < 1200) "
        "INSERT INTO Photos (ID, Locked, SaveState) SELECT id, 0, 2 FROM n;");
    // Only three of the rows get folders. All of them must be removed along with the rows.
    for (auto mediaId : { 1, 700, 1200 })
        ASSERT_TRUE(FileManager::createDirectory(photoFolder(mediaId)));
    relaunch();
    auto library = store();
    auto all = library->getAll();
    ASSERT_EQ(all.size(), 1200u);

    EXPECT_TRUE(library->lockMediasInArrayWithState(all, true));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos WHERE Locked=1;"), "1200\n");
    EXPECT_TRUE(library->deleteMediasInArray(all));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos;"), "0\n");
    EXPECT_EQ(library->getAll(), IDList {});
    EXPECT_EQ(FileManager::contentsOfDirectory(VKMediaBase::photoBaseFolder()), std::vector<std::string> {});
}

TEST_F(VKDataSourceTest, AMediumWhoseRowCannotBeDeletedStaysWhole)
{
    addLibrary();
    ASSERT_TRUE(FileManager::createDirectory(photoFolder(3)));
    relaunch();
    auto library = store();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(VKDatabaseInterface::databasePath().c_str(), &other), SQLITE_OK);
    // The other connection's exclusive lock makes the library's delete statements fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Both delete paths run while the lock is held. Their results are not checked; only what
    // survives is.
    library->deleteMediaWithID(3);
    library->deleteMediasInArray({ 3 });
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(library->getAll(), (IDList { 3, 2, 1 }));
    EXPECT_TRUE(FileManager::isDirectory(photoFolder(3))) << "its row still names it";
    // After the rollback, the same delete succeeds and removes the folder.
    EXPECT_TRUE(library->deleteMediaWithID(3));
    EXPECT_FALSE(FileManager::fileExists(photoFolder(3)));
}

TEST_F(VKDataSourceTest, LockingSetsRecordsAndRows)
{
    addLibrary();
    auto library = store();
    auto record = library->getMediaforID(3);
    EXPECT_TRUE(library->lockMediasInArrayWithState({ 1, 3 }, true));
    EXPECT_TRUE(record->getLockedState());
    EXPECT_EQ(sql("SELECT ID FROM Photos WHERE Locked=1 ORDER BY ID;"), "1\n3\n");
    EXPECT_TRUE(library->lockMediasInArrayWithState({ 3 }, false));
    EXPECT_FALSE(record->getLockedState());
    // Locking an empty list reports false, unlike deleting one.
    EXPECT_FALSE(library->lockMediasInArrayWithState({}, true));
}

TEST_F(VKDataSourceTest, OpeningDropsUnsavedMediaAndFoldersWithoutRows)
{
    addLibrary();
    // Photo 3 becomes unsaved (1), so opening drops it together with its tag links and folder.
    sql("UPDATE Photos SET SaveState=1 WHERE ID=3;");
    for (auto mediaId : { 1, 3, 7 })
        ASSERT_TRUE(FileManager::createDirectory(photoFolder(mediaId)));
    // Photo folder 7 and video folder 8 have no rows. "notes" is not a number and is left in
    // place.
    ASSERT_TRUE(FileManager::createDirectory(VKMediaBase::videoBaseFolder() / "8"));
    ASSERT_TRUE(FileManager::createDirectory(VKMediaBase::photoBaseFolder() / "notes"));

    relaunch();
    auto library = store();
    EXPECT_EQ(library->getAll(), (IDList { 2, 1 }));
    EXPECT_FALSE(library->getMediaforID(3));
    EXPECT_EQ(sql("SELECT ID FROM Photos ORDER BY ID; SELECT COUNT(*) FROM PhotoTagID WHERE PhotoID=3;"), "1\n2\n0\n");
    EXPECT_EQ(
        FileManager::contentsOfDirectory(VKMediaBase::photoBaseFolder()), (std::vector<std::string> { "1", "notes" }));
    EXPECT_EQ(FileManager::contentsOfDirectory(VKMediaBase::videoBaseFolder()), (std::vector<std::string> { "2" }));
    // Ids 1 to 3 have been used, so the next id is 4 even though 3 is gone.
    EXPECT_EQ(library->createAndAddPhoto(photo(8, 8)), 4) << "ids never go back, even for media that are gone";
}

TEST_F(VKDataSourceTest, AStoreWithoutItsDatabaseLeavesTheFoldersAlone)
{
    addLibrary();
    ASSERT_TRUE(FileManager::createDirectory(photoFolder(7)));
    relaunch();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(VKDatabaseInterface::databasePath().c_str(), &other), SQLITE_OK);
    // The lock is taken before the store opens, so the store cannot read its database.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    auto library = store();
    EXPECT_FALSE(library->isDataValid());
    EXPECT_EQ(library->getAll(), IDList {});
    EXPECT_TRUE(FileManager::isDirectory(photoFolder(7))) << "nothing can tell which folders have rows";
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(VKDataSourceTest, CleanUpLeavesAnEmptyStoreThatStillAnswers)
{
    addLibrary();
    auto library = store();
    auto record = library->getMediaforID(1);
    library->cleanUp();
    EXPECT_EQ(library->getAll(), IDList {});
    EXPECT_FALSE(library->getMediaforID(1));
    EXPECT_FALSE(library->isDataValid());
    // A record fetched before cleanUp can still be changed, but nothing reaches the row.
    record->setLockedState(true);
    EXPECT_EQ(sql("SELECT Locked FROM Photos WHERE ID=1;"), "0\n") << "a record's late write finds no database";
    // cleanUp leaves the same shared instance in place.
    EXPECT_EQ(VKDataSource::sharedDataSource(), library);
}
