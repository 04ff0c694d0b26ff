/*
 * Tests that a library whose database rows were lost, damaged or never written gets every medium
 * back from its folder under the photo or video base folder, that folders with nothing readable
 * are deleted, and that cut-off upload temporaries are removed on opening. The fixture saves
 * photos and an ffmpeg-made movie through the store; each case then relaunches, breaks or locks
 * the database and relaunches again. expectWhole compares the database rows, what PIL and ffprobe
 * read from each folder's files and the summary's counts with the media the case says must exist.
 */
#include "Classes/Model/MediaFolderReconciler.h"
#include "App/LibrarySummary.h"
#include "Classes/AppShell/MovieFirstFrame.h"
#include "Classes/Model/MediaFixture.h"
#include "Classes/Model/MediaLibraryFiles.h"
#include "Classes/Model/VKKeyGenerator.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using platform::FileManager;

namespace {

// Each medium's files as outside decoders see them: the original's size (PIL for a photo,
// ffprobe for a movie), the medium image's size and the raw thumbnail's length.
constexpr const char* describeMedium = R"(
import subprocess, sys
from PIL import Image
folder, video = sys.argv[1], sys.argv[2] == '1'
if video:
    original = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
        'stream=width,height', '-of', 'csv=p=0:s=x', folder + '/original.mov'],
        capture_output=True, text=True).stdout.strip()
else:
    with Image.open(folder + '/original.jpg') as image:
        image.load()
        original = '%dx%d' % image.size
with Image.open(folder + '/medium.jpg') as medium:
    medium.load()
    size = '%d|%d' % (medium.size[1], medium.size[0])
print(original, size, len(open(folder + '/thumbnail.raw', 'rb').read()))
)";

// What a case expects of one medium: its id, whether it is a video (column5 of 1) and its lock
// flag.
struct Medium {
    std::int64_t mediaId;
    bool video;
    bool locked = false;
};

// Strips the line feed the sql helper ends its one-row answer with, so it can be placed inside a
// line.
std::string withoutLastLineFeed(std::string text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

}

// Every way a media folder can be left without its row, each with a photo and a video: the
// medium must come back whole (row, lock flag, three files), and only a folder with nothing
// readable in it may go.
class MediaFolderReconcilerTest : public MediaFixture {
protected:
    void SetUp() override
    {
        MediaFixture::SetUp();
        // Rebuilding a video needs a frame from its movie, so the reconciler gets the same reader
        // the test uses to save videos.
        MediaFolderReconciler::setFirstFrameReader(movieFirstFrame);
        // A one-second 320 by 240 movie; expectWhole expects every video original to read back at
        // that size.
        ASSERT_TRUE(pelmo::test::runProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "testsrc=size=320x240:rate=10:duration=1", "-pix_fmt", "yuv420p", movie_.string() }));
    }

    // A photo saved with its three files, as the editor or an import saves it.
    static Medium savePhoto()
    {
        // 640 by 480, the size expectWhole expects every photo original to decode to.
        auto picture = photo(640, 480);
        auto mediaId = store()->createAndAddPhoto(picture);
        auto record = std::dynamic_pointer_cast<VKPhoto>(store()->getMediaforID(mediaId));
        EXPECT_TRUE(record->saveMediumImage(picture));
        EXPECT_TRUE(record->saveThumbImage(picture));
        EXPECT_TRUE(record->saveOriginalImage(picture));
        return { mediaId, false };
    }

    // A movie moved into the library with its medium image and thumbnail.
    Medium saveVideo() const
    {
        auto video = store()->createVideoWithURLPath(movie_);
        EXPECT_TRUE(video);
        auto frame = movieFirstFrame(movie_);
        EXPECT_TRUE(frame && video->saveMediumImage(*frame) && video->saveThumbImage(*frame));
        return { video->getPrimaryID(), true };
    }

    std::vector<Medium> savePhotoAndVideo() const { return { savePhoto(), saveVideo() }; }

    static void damageDatabase()
    {
        // Writes text over the file so the next open finds something that is not a database, as
        // opposed to no file at all.
        ASSERT_TRUE(FileManager::writeAtomically(VKDatabaseInterface::databasePath(), "no longer a database"));
    }

    // The rows and files of exactly these media, every one saved. A row rebuilt from its folder
    // learns its size when the record first measures it, as the browser has it do.
    static void expectWhole(std::vector<Medium> media)
    {
        // Sorted by id so the expected rows line up with the ORDER BY ID query below.
        std::sort(media.begin(), media.end(), [](auto& a, auto& b) { return a.mediaId < b.mediaId; });
        std::string rows;
        std::string files;
        std::string expectedFiles;
        for (const auto& medium : media) {
            // One line per row as the query prints it: id, 1 for a video, 1 if locked, and
            // SaveState 2 for every medium.
            rows += std::to_string(medium.mediaId) + "|" + (medium.video ? "1" : "0") + "|"
                + (medium.locked ? "1" : "0") + "|2\n";
            auto record = store()->getMediaforID(medium.mediaId);
            ASSERT_TRUE(record) << medium.mediaId;
            // Measuring the record is what gives a rebuilt row its Height and Width, so it must
            // happen before those columns are queried.
            record->getSize();
            auto base = medium.video ? VKMediaBase::videoBaseFolder() : VKMediaBase::photoBaseFolder();
            auto folder = (base / std::to_string(medium.mediaId)).string();
            files += python(describeMedium, { folder, medium.video ? "1" : "0" }) + "\n";
            // The original at its saved size, the medium image at the row's Height and Width
            // (describeMedium prints height first to match), and a thumbnail of 49152 bytes.
            expectedFiles += std::string(medium.video ? "320x240 " : "640x480 ")
                + withoutLastLineFeed(
                    sql("SELECT Height, Width FROM Photos WHERE ID=" + std::to_string(medium.mediaId) + ";"))
                + " 49152\n";
        }
        EXPECT_EQ(sql("SELECT ID, column5, Locked, SaveState FROM Photos ORDER BY ID;"), rows);
        EXPECT_EQ(files, expectedFiles) << "original, medium image (the row's size) and thumbnail";
        std::ostringstream summary;
        ASSERT_TRUE(LibrarySummary::print(summary));
        auto videos = std::count_if(media.begin(), media.end(), [](auto& m) { return m.video; });
        // The count line must equal the expected media, so an adopted medium the case did not
        // expect makes it fail.
        EXPECT_NE(
            summary.str().find(": " + std::to_string(media.size()) + " media ("
                + std::to_string(std::ssize(media) - videos) + " photos, " + std::to_string(videos) + " videos)\n"),
            std::string::npos)
            << summary.str();
    }

    // Used where rebuilt rows are expected to come back locked because a lock password is set.
    static std::vector<Medium> locked(std::vector<Medium> media)
    {
        for (auto& medium : media)
            medium.locked = true;
        return media;
    }

    pelmo::test::ScratchFolder scratch_;
    std::filesystem::path movie_ = scratch_ / "movie.mov";
};

TEST_F(MediaFolderReconcilerTest, NoWayOfLosingRowsLosesAMedium)
{
    struct Case {
        const char* name;
        // Leaves a library whose next launch must show every medium it answers.
        std::function<std::vector<Medium>()> leave;
        // Sets a lock password before the case runs.
        bool password;
    };
    // Media saved after the backup come back from their folders: locked while a password is set.
    auto restoreFromOlderBackup = [&] {
        store();
        relaunch();
        store();
        auto kept = savePhotoAndVideo();
        relaunch();
        store(); // the backup now holds these two
        // Saved after the backup was taken, so once the database is damaged only their folders can
        // bring these two back.
        auto later = savePhotoAndVideo();
        if (VKLockPassword::isSet())
            later = locked(later);
        kept.insert(kept.end(), later.begin(), later.end());
        relaunch();
        // Damaged after the last relaunch, so the store the loop opens next meets it.
        damageDatabase();
        return kept;
    };
    // Rows rebuilt from the folders alone: locked while a password is set, unlocked without one.
    auto lockedThenRebuilt = [&] {
        auto media = savePhotoAndVideo();
        // The lock is recorded only in the rows, and with the backup removed and the database
        // damaged the folders are all that is left.
        EXPECT_TRUE(store()->lockMediasInArrayWithState({ media[0].mediaId, media[1].mediaId }, true));
        relaunch();
        FileManager::removeItem(VKDatabaseInterface::backupPath());
        damageDatabase();
        // Without a password the rebuilt rows come back unlocked, so the lock set above is
        // expected to be lost.
        return VKLockPassword::isSet() ? locked(media) : media;
    };
    const Case cases[] = {
        { "restore from an older backup", restoreFromOlderBackup, false },
        { "restore from an older backup, password set", restoreFromOlderBackup, true },
        { "missing database",
            [&] {
                auto media = savePhotoAndVideo();
                relaunch();
                // No database file at all; the rows can come only from the folders.
                FileManager::removeItem(VKDatabaseInterface::databasePath());
                return media;
            },
            false },
        { "busy run, then a good launch",
            [&] {
                auto media = savePhotoAndVideo();
                relaunch();
                sqlite3* other = nullptr;
                EXPECT_EQ(sqlite3_open(VKDatabaseInterface::databasePath().c_str(), &other), SQLITE_OK);
                // An exclusive transaction on another connection keeps the store from using the
                // database, so it reports invalid data and the next two media are saved while it
                // is busy.
                EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
                EXPECT_FALSE(store()->isDataValid());
                auto busy = savePhotoAndVideo();
                media.insert(media.end(), busy.begin(), busy.end());
                // The lock is released before relaunching, so the next launch opens a usable
                // database and must pick up the media saved during the busy run.
                sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
                sqlite3_close(other);
                relaunch();
                return media;
            },
            false },
        { "a save killed after its first file",
            [&] {
                store();
                relaunch();
                // The child writes a photo original and a movie original into folders with no
                // rows, then dies by SIGKILL so nothing after the first file runs.
                pid_t child = fork();
                if (child == 0) {
                    // After fork the child runs only on the calling thread, so that thread is
                    // marked main and gets a new main run loop before saving.
                    platform::Thread::markCurrentAsMain();
                    platform::RunLoop::resetMain();
                    VKKeyGenerator keys(*store());
                    auto picture = VKPhoto::initWithUIImage(photo(640, 480));
                    // No medium exists yet, so the photo takes the generator's first id and the
                    // video folder its second; hence ids 1 and 2 below.
                    picture->setID(keys.getUniqueID());
                    (void)picture->saveOriginalImageInBG(photo(640, 480));
                    auto folder = VKMediaBase::videoBaseFolder() / std::to_string(keys.getUniqueID());
                    (void)FileManager::createDirectory(folder);
                    (void)copyFileAtomically(movie_, folder / "original.mov");
                    raise(SIGKILL);
                }
                int status = 0;
                EXPECT_EQ(waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                relaunch();
                // expectWhole checks all three files, so the rebuild must also write the medium
                // image and thumbnail these folders lack.
                return std::vector<Medium> { { 1, false }, { 2, true } };
            },
            false },
        { "locked media rebuilt, no password", lockedThenRebuilt, false },
        { "locked media rebuilt, password set", lockedThenRebuilt, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A new home per case, so each starts from an empty library.
        TestHome home;
        launch();
        if (test.password) {
            ASSERT_TRUE(VKLockPassword::set("2468"));
        }
        auto media = test.leave();
        // A fatal assertion inside the case's lambda only returns from the lambda, so the test is
        // stopped here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(store()->isDataValid());
        expectWhole(media);

        // A new photo must get an id above every adopted one, so ids of rebuilt folders are never
        // handed out again.
        auto next = savePhoto().mediaId;
        for (const auto& medium : media)
            EXPECT_GT(next, medium.mediaId) << "a new medium never lands in an adopted folder";
    }
}

TEST_F(MediaFolderReconcilerTest, OnlyFoldersWithNothingReadableGo)
{
    auto kept = savePhotoAndVideo();
    // A valid JPEG, so folders 41 and 43 hold a readable medium image yet, lacking a readable
    // original, are still expected to go.
    auto medium = photo(640, 480).jpegData(0.9);
    struct Leftover {
        std::filesystem::path folder;
        std::vector<std::pair<std::string, std::string>> files;
    };
    std::string mediumBytes(medium.begin(), medium.end());
    // Each folder has no row and no usable original: empty, only derived files, or an original
    // that does not decode.
    const Leftover leftovers[] = {
        { VKMediaBase::photoBaseFolder() / "40", {} },
        { VKMediaBase::photoBaseFolder() / "41", { { "medium.jpg", mediumBytes }, { "thumbnail.raw", "x" } } },
        { VKMediaBase::photoBaseFolder() / "42", { { "original.jpg", "not a picture" } } },
        { VKMediaBase::videoBaseFolder() / "43", { { "medium.jpg", mediumBytes } } },
        { VKMediaBase::videoBaseFolder() / "44", { { "original.mov", "not a movie" } } },
    };
    for (const auto& leftover : leftovers) {
        ASSERT_TRUE(FileManager::createDirectory(leftover.folder));
        for (const auto& [name, bytes] : leftover.files)
            ASSERT_TRUE(FileManager::writeAtomically(leftover.folder / name, bytes));
    }
    // A name that is not a number is no media folder and must be left in place.
    ASSERT_TRUE(FileManager::createDirectory(VKMediaBase::photoBaseFolder() / "notes"));
    relaunch();

    ASSERT_TRUE(store()->isDataValid());
    expectWhole(kept);
    for (const auto& leftover : leftovers)
        EXPECT_FALSE(FileManager::fileExists(leftover.folder)) << leftover.folder;
    EXPECT_TRUE(FileManager::isDirectory(VKMediaBase::photoBaseFolder() / "notes")) << "not a media folder";
}

TEST_F(MediaFolderReconcilerTest, UploadsCutOffLeaveNoTemporariesAfterTheNextOpening)
{
    auto documents = platform::Paths::documentsDirectory();
    // Two upload temporaries of 1 << 16, that is 65536, bytes each.
    for (const char* name : { ".upload-a1B2c3", ".upload-ZZZZZZ" })
        ASSERT_TRUE(FileManager::writeAtomically(documents / name, std::string(1 << 16, 'u')));
    // Names near the temporaries' form that must survive: an ordinary file, one with an extension
    // after the dash, and one without a dash.
    for (const char* name : { "holiday.jpg", ".upload-notes.txt", ".uploads" })
        ASSERT_TRUE(FileManager::writeAtomically(documents / name, "kept"));
    // Opening the store alone is what clears the temporaries.
    store();
    for (const char* name : { ".upload-a1B2c3", ".upload-ZZZZZZ" })
        EXPECT_FALSE(FileManager::fileExists(documents / name)) << name;
    for (const char* name : { "holiday.jpg", ".upload-notes.txt", ".uploads" })
        EXPECT_EQ(FileManager::readFile(documents / name), platform::Data({ 'k', 'e', 'p', 't' })) << name;
}
