/*
 * Runs one long race over a library: 120 photo saves queued on the background photo queue, a
 * thread locking at random, a thread tagging, locking and deleting at random, and the main thread
 * reloading the list and reading every record. Afterwards it checks that the listed ids, the
 * Photos rows, the folders on disk, each record's lock flag and each medium's tags all agree.
 * listed() and anyOf() feed both workers ids that exist at that moment. TagWorkerResult carries
 * what the tagging thread expects back to the checks. The wait for the workers and the queue runs
 * through the main loop, so reads go on meanwhile.
 */
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKPhoto.h"
#include "MediaFixture.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <thread>

using platform::FileManager;
using platform::Value;
using IDList = VKDataSource::IDList;

namespace {

constexpr int saveCount = 120;
constexpr int operationsPerWorker = 1000;
// The tagging worker picks from these tags. "saved", which every photo gets when it is saved, is
// not among them, so the checks can add it to each expected set.
const std::vector<std::string> workerTags { "red", "green", "blue", "grey" };

// The ids listed now, waiting (without sleeping) until there is at least one.
IDList listed(VKDataSource& library)
{
    // Spins because the background saves may not have produced any medium yet. anyOf needs a list
    // that is not empty, since size() - 1 would wrap around at zero.
    for (;;) {
        auto ids = library.getAll();
        if (!ids.empty())
            return ids;
        std::this_thread::yield();
    }
}

template <typename Random> VKDataSource::MediaID anyOf(const IDList& ids, Random& random)
{
    return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
}

// Locks and unlocks media through the store's batch and through the records themselves.
void lockRandomly(VKDataSource& library)
{
    // Fixed seeds make each worker's own choices repeat from run to run, though how they
    // interleave with the other threads does not.
    std::mt19937 random(1);
    for (int n = 0; n < operationsPerWorker; ++n) {
        auto ids = listed(library);
        bool locked = random() % 2 == 0;
        if (random() % 2 == 0) {
            IDList some { anyOf(ids, random), anyOf(ids, random), anyOf(ids, random) };
            library.lockMediasInArrayWithState(some, locked);
        } else if (auto record = library.getMediaforID(anyOf(ids, random))) {
            record->setLockedState(locked);
        }
    }
}

// Links and unlinks tags, locks media through their records and now and then deletes media,
// remembering what each medium should end with (only this thread changes tags or deletes).
struct TagWorkerResult {
    std::map<VKDataSource::MediaID, std::set<std::string>> tags;
    std::set<VKDataSource::MediaID> deleted;
};

TagWorkerResult tagAndDeleteRandomly(VKDataSource& library)
{
    TagWorkerResult result;
    std::mt19937 random(2);
    for (int n = 0; n < operationsPerWorker; ++n) {
        auto ids = listed(library);
        auto mediaId = anyOf(ids, random);
        const auto& tag = workerTags[random() % workerTags.size()];
        // Taken before the branch; operator[] creates an empty set for the id, which the deleting
        // branches erase again.
        auto& tags = result.tags[mediaId];
        auto choice = random() % 100;
        // With choice in 0..99, about 4% of steps delete two media, 4% delete one, 17% set a lock
        // and the rest add or remove one tag. Deleting only while more than 8 are listed leaves at
        // least 7, so listed() never waits forever once the saves are done.
        if (choice < 4 && ids.size() > 8) {
            auto other = anyOf(ids, random);
            library.deleteMediasInArray({ mediaId, other });
            for (auto gone : { mediaId, other }) {
                result.deleted.insert(gone);
                result.tags.erase(gone);
            }
        } else if (choice < 8 && ids.size() > 8) {
            library.deleteMediaWithID(mediaId);
            result.deleted.insert(mediaId);
            result.tags.erase(mediaId);
        } else if (choice < 25) {
            if (auto record = library.getMediaforID(mediaId))
                record->setLockedState(choice % 2 == 0);
        } else if (!tags.contains(tag)) {
            // The remembered set changes only when the store reports success, so it follows what
            // the tag table should hold.
            if (library.addTagToMedia(tag, mediaId))
                tags.insert(tag);
        } else if (library.removeTagForMedia(tag, mediaId)) {
            tags.erase(tag);
        }
    }
    return result;
}

}

class VKMediaLibraryStressTest : public MediaFixture {
protected:
    // Reloads the list and reads every record as the browser does; answers the records read.
    static int reloadAndRead(VKDataSource& library)
    {
        int read = 0;
        // The count is taken once. A medium deleted meanwhile makes objectAtIndex answer null,
        // which is skipped rather than counted.
        auto count = std::ssize(library.getAll());
        for (std::int64_t index = 0; index < count; ++index) {
            auto record = library.objectAtIndex(index);
            if (!record)
                continue;
            (void)record->getSize();
            (void)record->getLockedState();
            (void)record->isImageGenerated();
            (void)record->isThumnailGenerated();
            (void)record->getAbsouluteThumbnailPath();
            ++read;
        }
        return read;
    }

    // What is on disk and in the rows, one line a medium: id, lock flag, the three files present.
    static std::string mediaOnDisk(const IDList& ids)
    {
        std::string lines;
        for (auto mediaId : ids) {
            auto folder = VKMediaBase::photoBaseFolder() / std::to_string(mediaId);
            lines += std::to_string(mediaId) + "|"
                + sql("SELECT Locked FROM Photos WHERE ID=" + std::to_string(mediaId) + ";").substr(0, 1);
            for (const char* file : { "original.jpg", "medium.jpg", "thumbnail.raw" })
                lines += FileManager::fileExists(folder / file) ? " " + std::string(file) : "";
            lines += "\n";
        }
        return lines;
    }
};

TEST_F(VKMediaLibraryStressTest, SavesReadsLocksTagsAndDeletesOnFourThreadsLeaveRowsFilesAndRecordsAgreeing)
{
    auto library = store();
    auto jpeg = photo(48, 36).jpegData(0.9);
    for (int n = 0; n < saveCount; ++n) {
        // The resolution alternates 1, 2, 1, 2 with n, and every save carries the "saved" tag the
        // final checks expect.
        BGPhotoInfo info { { std::string(BGPhotoImageKey), *platform::Image::fromData(jpeg) },
            { std::string(BGPhotoImageDataKey), jpeg },
            { std::string(BGPhotoResolutionKey), Value::fromShort(static_cast<std::int16_t>(n % 2 + 1)) },
            { std::string(BGPhotoTagsKey), std::vector<std::string> { "saved" } } };
        VKBGOperations::sharedPhotoOperations()->addOperationToQ(std::make_shared<platform::Operation>(
            [library, info = std::move(info)] { library->createPhotoInBGWithInfo(info); }));
    }

    // Atomic because the workers count it down while the main loop's condition reads it.
    std::atomic<int> workersLeft = 2;
    TagWorkerResult tagged;
    std::thread locker([&] {
        lockRandomly(*library);
        --workersLeft;
    });
    std::thread tagger([&] {
        tagged = tagAndDeleteRandomly(*library);
        --workersLeft;
    });
    int reads = 0;
    bool finished = pelmo::test::runMainUntil(
        [&] {
            reads += reloadAndRead(*library);
            // True only when both workers are done and no save is pending; until then each pass
            // reads every record again, so reads overlap the writes.
            return workersLeft == 0 && VKBGOperations::pendingBackgroundSaveCount() == 0;
        },
        240);
    locker.join();
    tagger.join();
    ASSERT_TRUE(finished);
    bool delivered = false;
    // Running the main loop until a block posted now has run gives work already posted to the main
    // loop its turn before rows and files are checked.
    platform::RunLoop::main().post([&] { delivered = true; });
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return delivered; }));
    EXPECT_GT(reads, 0);

    auto ids = library->getAll();
    std::string rows;
    for (auto mediaId : ids)
        rows += std::to_string(mediaId) + "\n";
    EXPECT_EQ(sql("SELECT ID FROM Photos ORDER BY ID DESC;"), rows) << "the list and the rows agree";
    std::set<VKDataSource::MediaID> accounted(ids.begin(), ids.end());
    accounted.insert(tagged.deleted.begin(), tagged.deleted.end());
    // The ids still listed plus the ids deleted come to 120 only when each save made a distinct
    // medium and none went missing.
    EXPECT_EQ(accounted.size(), std::size_t(saveCount)) << "every save listed once, or deleted";

    std::string records;
    std::vector<std::string> folders;
    for (auto mediaId : ids) {
        auto record = library->getMediaforID(mediaId);
        ASSERT_TRUE(record);
        records += std::to_string(mediaId) + "|" + (record->getLockedState() ? "1" : "0")
            + " original.jpg medium.jpg thumbnail.raw\n";
        folders.push_back(std::to_string(mediaId));
    }
    EXPECT_EQ(mediaOnDisk(ids), records) << "each row's lock flag is its record's, and its files are whole";
    auto onDisk = FileManager::contentsOfDirectory(VKMediaBase::photoBaseFolder())
                      .value_or(std::vector<std::string> {});
    std::ranges::sort(onDisk);
    std::ranges::sort(folders);
    EXPECT_EQ(onDisk, folders) << "no folder outlives its row";
    // Every surviving row must end with SaveState 2 and the same States bytes the record tests
    // expect once a thumbnail is written.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos WHERE SaveState!=2 OR States IS NOT X'0000000002000000';"), "0\n");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM PhotoTagID WHERE PhotoID NOT IN (SELECT ID FROM Photos);"), "0\n");

    for (auto mediaId : ids) {
        // operator[] yields an empty set for a medium the tagger never touched, leaving just
        // "saved".
        std::set<std::string> expected = tagged.tags[mediaId];
        expected.insert("saved");
        auto tags = library->getAllTagsOfMedia(mediaId);
        ASSERT_TRUE(tags);
        EXPECT_EQ(std::set<std::string>(tags->begin(), tags->end()), expected) << "medium " << mediaId;
    }
}
