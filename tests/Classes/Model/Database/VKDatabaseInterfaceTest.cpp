/*
 * Checks VKDatabaseInterface against the database file on disk. Each test opens a new interface on
 * the shared PhotoVideoMapping and reads results back two ways: through the interface and through
 * the sqlite3 tool via sql(). The tool's reading of the file is therefore independent of the code
 * under test. addLibrary seeds the three rows that most tests start from. The tests cover inserts
 * and listings, the mapping from rows to records, column updates, batch reads, removal together
 * with tag links, tag searches that treat pattern characters literally, and writers on several
 * threads.
 */
#include "DatabaseFixture.h"

#include <gtest/gtest.h>

#include <thread>

using IDList = VKDatabaseInterface::IDList;

class VKDatabaseInterfaceTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        database_ = std::make_unique<VKDatabaseInterface>(PhotoVideoMapping::shared());
        // An ASSERT failure in SetUp stops the test before its body runs, so every body can rely
        // on a valid database.
        ASSERT_TRUE(database_->isDatabaseValid());
    }

    // Photos 1 and 3 (3 locked), video 2; 1 and 2 saved.
    void addLibrary()
    {
        ASSERT_TRUE(database_->addPhoto(*photo(1)));
        ASSERT_TRUE(database_->addVideo(*video(2, 12.5, 6)));
        ASSERT_TRUE(database_->addPhoto(*photo(3, true)));
        ASSERT_TRUE(database_->updateSaveStateForMediaWithState(1, VKMediaStateDone));
        ASSERT_TRUE(database_->updateSaveStateForMediaWithState(2, VKMediaStateDone));
    }

    std::unique_ptr<VKDatabaseInterface> database_;
};

TEST_F(VKDatabaseInterfaceTest, InsertsAndListsRowsNewestFirst)
{
    addLibrary();
    // Row 3, which was never saved, keeps SaveState 0, and rows 1 and 2 hold 2 after being set to
    // VKMediaStateDone. column5 is 1 only on row 2, the video. The photos keep Duration 0.0 and
    // Orientation 1.
    EXPECT_EQ(
        sql("SELECT ID, Locked, quote(States), SaveState, column5, Duration, Orientation FROM Photos ORDER BY ID;"),
        "1|0|NULL|2|0|0.0|1\n2|0|NULL|2|1|12.5|6\n3|1|NULL|0|0|0.0|1\n");
    IDList all, photos, videos, unsaved;
    // Each list getter is expected to return false while filling its list. Every list comes back
    // in descending id order.
    EXPECT_FALSE(database_->getAll(all));
    EXPECT_FALSE(database_->getAllPhotoIDs(photos));
    EXPECT_FALSE(database_->getAllVideoIDs(videos));
    EXPECT_FALSE(database_->getUnsavedPhotoIDs(unsaved));
    EXPECT_EQ(all, (IDList { 3, 2, 1 }));
    EXPECT_EQ(photos, (IDList { 3, 1 }));
    EXPECT_EQ(videos, (IDList { 2 }));
    // Only row 3 has a save state other than done, so it is the only unsaved id.
    EXPECT_EQ(unsaved, (IDList { 3 }));
    EXPECT_EQ(database_->getLastPhotoID(), 3);
    EXPECT_TRUE(database_->isVideo(2));
    EXPECT_FALSE(database_->isVideo(1));
    // An id with no row answers false, the same as a photo.
    EXPECT_FALSE(database_->isVideo(99));

    // A duplicate id makes addPhoto fail, and the count below confirms that no row was added.
    EXPECT_FALSE(database_->addPhoto(*photo(1))) << "a second row with the same id is not stored";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos;"), "3\n");
}

TEST_F(VKDatabaseInterfaceTest, MapsRowsToRecords)
{
    addLibrary();
    ASSERT_TRUE(database_->setSizeForPhotoWithIDAndSize(1, { 854, 640 }));
    ASSERT_TRUE(database_->upDateStateForMediaWithState(1, { 2, 0, 0, 0, 2, 0, 0, 0 }));
    // A longer blob than the record has room for must not spill into the save state.
    sql("UPDATE Photos SET States=X'010002000300040005000600', SaveState=1 WHERE ID=3;");

    // Row 3's twelve-byte blob must come back cut to eight bytes. Its SaveState of 1 must still
    // read as in progress in the saved slot, not be overwritten by the extra blob bytes.
    auto record = database_->getMediaWithId(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<VKPhoto>(record));
    EXPECT_EQ(record->getPrimaryID(), 1);
    EXPECT_FALSE(record->getLockedState());
    EXPECT_EQ(record->mSize(), (platform::Size { 854, 640 }));
    EXPECT_EQ(record->getMediaState(VKMediaStateSlotSynched), VKMediaStateDone);
    EXPECT_EQ(record->getMediaState(VKMediaStateSlotThumbnail), VKMediaStateDone);
    // The saved slot reads done from the save state that addLibrary wrote, next to the two slots
    // set through the states blob.
    EXPECT_EQ(record->getMediaState(VKMediaStateSlotSaved), VKMediaStateDone);
    // Photos live under Documents/Photos/<id> and videos under Documents/Videos/<id>, as the clip
    // check below shows.
    EXPECT_EQ(record->folderPath(), home_.documents() / "Photos" / "1");

    auto overlong = database_->getMediaWithId(3);
    EXPECT_TRUE(overlong->getLockedState());
    EXPECT_EQ(overlong->statesBlob(), (platform::Data { 1, 0, 2, 0, 3, 0, 4, 0 }));
    EXPECT_EQ(overlong->getMediaState(VKMediaStateSlotSaved), VKMediaStateInProgress);

    auto clip = std::dynamic_pointer_cast<VKVideo>(database_->getMediaWithId(2));
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->getDuration(), 12.5);
    EXPECT_EQ(clip->getOrientation(), 6);
    EXPECT_EQ(clip->folderPath(), home_.documents() / "Videos" / "2");
    // An id with no row gives an empty pointer, not a default record.
    EXPECT_FALSE(database_->getMediaWithId(99));

    IDList ids;
    VKDatabaseInterface::MediaMap records;
    // Fills ids newest first and the map by id, and the map includes videos as VKVideo records.
    database_->getAllPhotosWithIDAndData(ids, records);
    EXPECT_EQ(ids, (IDList { 3, 2, 1 }));
    EXPECT_EQ(records.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<VKVideo>(records.at(2)));
}

TEST_F(VKDatabaseInterfaceTest, UpdatesWriteTheirColumns)
{
    addLibrary();
    auto three = photo(3, false);
    EXPECT_TRUE(database_->updateInfoForMedia(2, *three));
    EXPECT_FALSE(database_->updateInfoForMedia(1, *three));
    EXPECT_TRUE(database_->addLocationForMedia(48.85, 2.35, 1));
    EXPECT_TRUE(database_->setDurationForVideo(30.25, 2));
    EXPECT_TRUE(database_->setOrientationForVideo(3, 2));
    EXPECT_FALSE(database_->syncStateForPhotosInArrayWithState({ 1 }, true));
    // Rows without a location hold -1.0 in both Latitude and Longitude. getLocationForMedia gives
    // the same pair for an id that has no row.
    EXPECT_EQ(sql("SELECT ID, Locked, Latitude, Longitude, Duration, Orientation FROM Photos ORDER BY ID;"),
        "1|0|48.85|2.35|0.0|1\n2|0|-1.0|-1.0|30.25|3\n3|0|-1.0|-1.0|0.0|1\n");
    EXPECT_EQ(database_->getLocationForMedia(1), std::make_pair(48.85, 2.35));
    EXPECT_EQ(database_->getLocationForMedia(99), std::make_pair(-1.0, -1.0));

    EXPECT_TRUE(database_->lockMediasInArrayWithState({ 1, 2 }, true));
    EXPECT_EQ(sql("SELECT ID FROM Photos WHERE Locked=1 ORDER BY ID;"), "1\n2\n");
    // Locking an empty list is expected to return false.
    EXPECT_FALSE(database_->lockMediasInArrayWithState({}, false));
}

TEST_F(VKDatabaseInterfaceTest, ListedRowsAnswerWhatTheOneByOneReadsAnswer)
{
    addLibrary();
    ASSERT_TRUE(database_->addLocationForMedia(48.85, 2.35, 1));
    ASSERT_TRUE(database_->addTagToMedia("Beach", 2));
    ASSERT_TRUE(database_->addTagToMedia("Family", 2));
    ASSERT_TRUE(database_->addTagToMedia("Beach", 3));
    // A one-by-one read of the same statement already stepping must neither disturb nor be disturbed.
    auto stepping = database_->getAllTagsOfMedia(2);
    std::vector<VKDatabaseInterface::ListedRow> listed;
    database_->readInOneTransaction([&] {
        // The ids are asked in the order 3, 99, 2, 1, and 99 has no row. The index checks below
        // expect one entry per id, in the order asked.
        database_->readListedRows({ 3, 99, 2, 1 }, [&](VKDatabaseInterface::ListedRow&& row) {
            listed.push_back(std::move(row));
            EXPECT_EQ(database_->getAllTagsOfMedia(2), stepping) << "a reader called back in mid-listing";
        });
    });
    ASSERT_EQ(listed.size(), 4U);
    // Each listed entry must equal what the separate reads answer for its id, both for a row that
    // exists and for a missing one.
    for (const auto& row : listed) {
        SCOPED_TRACE(row.mediaId);
        auto alone = database_->getRowWithId(row.mediaId);
        ASSERT_EQ(row.row.has_value(), alone.has_value());
        if (alone) {
            EXPECT_EQ(row.row->mediaId, alone->mediaId);
            EXPECT_EQ(row.row->isVideo, alone->isVideo);
            EXPECT_EQ(row.row->duration, alone->duration);
            EXPECT_EQ(row.row->saveState, alone->saveState);
            EXPECT_EQ(row.row->locked, alone->locked);
        }
        EXPECT_EQ(row.location, database_->getLocationForMedia(row.mediaId));
        EXPECT_EQ(row.tags, database_->getAllTagsOfMedia(row.mediaId).value());
    }
    EXPECT_EQ(listed[0].tags, std::vector<std::string> { "Beach" });
    EXPECT_FALSE(listed[1].row) << "an id without a row";
    EXPECT_EQ(listed[1].location, std::make_pair(-1.0, -1.0));
    EXPECT_EQ(listed[2].tags, (std::vector<std::string> { "Beach", "Family" }));
    EXPECT_EQ(listed[3].location, std::make_pair(48.85, 2.35));
}

TEST_F(VKDatabaseInterfaceTest, RemovesRowsAndTheirTagLinks)
{
    addLibrary();
    ASSERT_TRUE(database_->addTagToMedia("Work", 1));
    ASSERT_TRUE(database_->addTagToMedia("Work", 3));
    // Only row 3 is unsaved. Its row and its Work link go, and photo 1's link stays, so the tool
    // prints ids 1 and 2 and then one link with PhotoID 1.
    EXPECT_TRUE(database_->removeUnsavedMedias());
    EXPECT_EQ(sql("SELECT ID FROM Photos ORDER BY ID; SELECT PhotoID FROM PhotoTagID;"), "1\n2\n1\n");
    EXPECT_FALSE(database_->removePhotos({}));
    EXPECT_TRUE(database_->removePhotos({ 1, 2 }));
    // Removing an id with no row still counts as success, unlike an empty list.
    EXPECT_TRUE(database_->removePhoto(7)) << "deleting nothing is not a failure";
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos; SELECT COUNT(*) FROM PhotoTagID;"), "0\n0\n");
    // With no rows left, getLastPhotoID answers -1.
    EXPECT_EQ(database_->getLastPhotoID(), -1);
}

TEST_F(VKDatabaseInterfaceTest, TagsLinkUnlinkAndDelete)
{
    addLibrary();
    // Tags already exist before any are added, so the later counts are measured against this
    // seeded list.
    auto seeded = *database_->getAllTags();
    EXPECT_TRUE(database_->addTagToMedia("Beach", 1)) << "a new tag is inserted and linked";
    EXPECT_TRUE(database_->addTagToMedia("Family", 1)) << "an existing tag is only linked";
    EXPECT_TRUE(database_->addTagToMedia("Family", 1));
    EXPECT_TRUE(database_->addTagToMedia("Beach", 2));
    // Photo 1 has links to Beach, Family and Family: adding the same tag twice stores a second
    // link.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PhotoTagID WHERE PhotoID=1;"), "3\n") << "linking twice makes two links";
    EXPECT_EQ(database_->getAllTags()->size(), seeded.size() + 1);
    EXPECT_EQ(database_->getAllTags()->back(), "Beach");
    EXPECT_EQ(*database_->getAllTagsOfMedia(2), std::vector<std::string> { "Beach" });

    EXPECT_TRUE(database_->removeTagForMedia("Family", 1));
    // Both Family links of photo 1 are removed, not just one.
    EXPECT_EQ(*database_->getAllTagsOfMedia(1), std::vector<std::string> { "Beach" });

    EXPECT_TRUE(database_->addTagOnly("Sunset"));
    EXPECT_FALSE(database_->addTagOnly("Sunset"));
    EXPECT_FALSE(database_->addDefaultTag("Sunset")) << "tags are unique";

    EXPECT_TRUE(database_->removeTagOnly("Beach"));
    // Removing a tag also deletes its links from every medium: Beach was linked to media 1 and 2.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PhotoTagID; SELECT COUNT(*) FROM Tags WHERE Tag='Beach';"), "0\n0\n");
    EXPECT_TRUE(database_->removeTagOnly("Never there"));
}

TEST_F(VKDatabaseInterfaceTest, RemovingATagBeyondSixteenBitIdsKeepsOtherTagsLinks)
{
    addLibrary();
    // 65537 is 65536 + 1, so its low 16 bits equal 1. Moving Family to TagID 1 makes its link
    // share those bits, and that link must survive the removal of Far.
    sql("INSERT INTO Tags (TagID, Tag) VALUES (65537, 'Far'); INSERT INTO PhotoTagID VALUES (1, 65537);");
    ASSERT_TRUE(database_->addTagToMedia("Family", 2));
    sql("UPDATE Tags SET TagID=1 WHERE Tag='Family'; UPDATE PhotoTagID SET TagID=1 WHERE PhotoID=2;");
    EXPECT_TRUE(database_->removeTagOnly("Far"));
    EXPECT_EQ(sql("SELECT PhotoID, TagID FROM PhotoTagID;"), "2|1\n");
}

TEST_F(VKDatabaseInterfaceTest, SearchesMatchTagTextLiterallyIgnoringAsciiCase)
{
    addLibrary();
    // Tags contain a quote, percent sign, underscore and backslash. axb sits on media 1 to show
    // whether an underscore acts as a wildcard.
    const std::pair<const char*, std::int64_t> links[] = { { "Holiday", 1 }, { "Holiday", 2 }, { "Ca'fe", 3 },
        { "100%", 1 }, { "a_b", 2 }, { "back\\slash", 3 }, { "axb", 1 } };
    for (auto [tag, mediaId] : links)
        ASSERT_TRUE(database_->addTagToMedia(tag, mediaId));

    struct Search {
        const char* text;
        IDList media, photos, videos;
    };
    const Search searches[] = {
        { "hol", { 2, 1 }, { 1 }, { 2 } },
        { "DAY", { 2, 1 }, { 1 }, { 2 } },
        { "'", { 3 }, { 3 }, {} },
        { "%", { 1 }, { 1 }, {} },
        { "_", { 2 }, {}, { 2 } },
        { "\\", { 3 }, { 3 }, {} },
        { "a_b", { 2 }, {}, { 2 } },
        { "x' OR '1'='1", {}, {}, {} },
        { "') OR 1=1 --", {}, {}, {} },
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(search.text);
        EXPECT_EQ(database_->getMediaWithTag(search.text), search.media);
        EXPECT_EQ(database_->getPhotoWithTag(search.text), search.photos);
        EXPECT_EQ(database_->getVideoWithTag(search.text), search.videos);
        EXPECT_EQ(database_->getMediaCountWithTag(std::string(search.text)), static_cast<int>(search.media.size()));
        EXPECT_EQ(database_->getPhotoCountWithTag(std::string(search.text)), static_cast<int>(search.photos.size()));
        EXPECT_EQ(database_->getVideoCountWithTag(std::string(search.text)), static_cast<int>(search.videos.size()));
    }
    // With no text given, the counts cover every row: 3 media, 2 photos and 1 video.
    EXPECT_EQ(database_->getMediaCountWithTag(std::nullopt), 3);
    EXPECT_EQ(database_->getPhotoCountWithTag(std::nullopt), 2);
    EXPECT_EQ(database_->getVideoCountWithTag(std::nullopt), 1);

    // Several texts match only media that carry a match for each text. Only media 1 has both
    // Holiday and 100%.
    EXPECT_EQ(database_->getMediaWithTags({ "hol", "100" }), IDList { 1 });
    EXPECT_EQ(database_->getMediaWithTags({ "hol", "'" }), IDList {});
    // An empty list of texts gives an empty optional, not an empty list.
    EXPECT_FALSE(database_->getMediaWithTags({}));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos;"), "3\n");
}

TEST_F(VKDatabaseInterfaceTest, ThreadsNeverInterleaveInsideATransaction)
{
    constexpr int threads = 6;
    constexpr int mediaPerThread = 20;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < mediaPerThread; ++i) {
                // The ids are distinct across threads; for example, thread 2's first item is 2 *
                // 1000 + 0 + 1 = 2001.
                std::int64_t mediaId = t * 1000 + i + 1;
                EXPECT_TRUE(database_->addPhoto(*photo(mediaId)));
                EXPECT_TRUE(database_->addTagToMedia("Tag" + std::to_string(i % 3), mediaId));
                EXPECT_TRUE(database_->updateSaveStateForMediaWithState(mediaId, VKMediaStateDone));
                IDList ids;
                EXPECT_FALSE(database_->getAll(ids));
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    // Six threads of twenty each must leave 120 saved rows and 120 links, so no write from one
    // thread is lost to another.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos WHERE SaveState=2; SELECT COUNT(*) FROM PhotoTagID;"),
        std::to_string(threads * mediaPerThread) + "\n" + std::to_string(threads * mediaPerThread) + "\n");
}
