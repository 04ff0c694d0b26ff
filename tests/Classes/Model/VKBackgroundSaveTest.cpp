/*
 * Drives photo saves through the shared background operation queue and checks what they leave
 * behind: database rows, tags, the three files in each photo folder, notifications, badge counts
 * and failure alerts. Each test queues info maps with queueSave, then spins the main loop with
 * waitForSaves until the pending save count reaches zero, and only then inspects results through
 * SQL and Python scripts run over the photo folders. The MediaFixture helpers (store, sql, photo,
 * relaunch, refuseNewRows, python) supply the library and its database. relaunch reopens the
 * library, so the work done at opening can be observed. The destructor clears the recorded alerts
 * after each test.
 */
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKPhoto.h"
#include "MediaFixture.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Graphics/JpegCodec.h"
#include "Platform/UI/AlertView.h"
#include "Support/ConsoleCapture.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using platform::FileManager;
using platform::Value;
using IDList = VKDataSource::IDList;

namespace {

// Every photo folder: whether its three files decode (PIL), with the sizes found.
constexpr const char* describeFolders = R"(
import os, sys
from PIL import Image
base = sys.argv[1]
for name in sorted(os.listdir(base), key=int):
    folder = os.path.join(base, name)
    sizes = []
    for file in ('original.jpg', 'medium.jpg'):
        im = Image.open(os.path.join(folder, file))
        im.load()
        sizes.append('%dx%d' % im.size)
    raw = open(os.path.join(folder, 'thumbnail.raw'), 'rb').read()
    Image.frombytes('RGB', (128, 128), raw)
    print(name, *sizes)
)";

// Mean absolute byte difference between the reference image, converted to RGB and bilinearly
// scaled to 128x128, and the raw thumbnail bytes. argv[1] is the image and argv[2] the raw file;
// both buffers hold 128*128*3 = 49152 bytes.
constexpr const char* thumbnailDifference = R"(
import sys
from PIL import Image
data = open(sys.argv[2], 'rb').read()
reference = Image.open(sys.argv[1]).convert('RGB').resize((128, 128), Image.BILINEAR).tobytes()
print(sum(abs(a - b) for a, b in zip(reference, data)) / len(data))
)";

}

class VKBackgroundSaveTest : public MediaFixture {
protected:
    // What the camera hands over: the picture, its JPEG bytes at full resolution.
    static BGPhotoInfo cameraInfo(const platform::Data& jpeg)
    {
        // Fills the three keys: the image decoded from the bytes, the same JPEG bytes, and
        // resolution index 2 stored as a 16-bit value. The decode result is dereferenced, so jpeg
        // must decode.
        return { { std::string(BGPhotoImageKey), *platform::Image::fromData(jpeg) },
            { std::string(BGPhotoImageDataKey), jpeg }, { std::string(BGPhotoResolutionKey), Value::fromShort(2) } };
    }

    // The info is moved into the lambda, so the operation owns its own map after queueSave returns
    // and can run whenever the queue reaches it.
    static void queueSave(BGPhotoInfo info)
    {
        VKBGOperations::sharedPhotoOperations()->addOperationToQ(std::make_shared<platform::Operation>(
            [info = std::move(info)] { VKDataSource::sharedDataSource()->createPhotoInBGWithInfo(info); }));
    }

    static bool waitForSaves()
    {
        // Spins the main loop so that notifications posted there are delivered, until no save is
        // pending or the limit of 60 passes. A false result means the limit was reached.
        return pelmo::test::runMainUntil([] { return VKBGOperations::pendingBackgroundSaveCount() == 0; }, 60);
    }

    // One "id originalWxH mediumWxH" line per folder, in numeric order, with no trailing newline.
    // A folder whose files fail to decode cannot produce its line.
    static std::string folderReport() { return python(describeFolders, { VKMediaBase::photoBaseFolder().string() }); }

    // The one alert showing is the save failure's, with this message.
    static void expectSaveFailureAlert(const char* messageKey)
    {
        const auto alerts = platform::AlertView::visibleAlerts();
        // An ASSERT in a void helper returns only from this helper, and the calling test keeps
        // running.
        ASSERT_EQ(alerts.size(), 1U);
        EXPECT_EQ(alerts[0]->title(), "Save Failed");
        EXPECT_EQ(alerts[0]->message(), platform::localizedString(messageKey));
    }

    // Clears the recorded alerts so that expectSaveFailureAlert's count of one holds in the next
    // test.
    ~VKBackgroundSaveTest() override { platform::AlertView::resetRecord(); }
};

TEST_F(VKBackgroundSaveTest, SavedPhotosLandOnDiskAsThePersonExpects)
{
    // These exact quality-0.9 bytes must later be found unchanged as folder 1's original.
    auto cameraJPEG = photo(1296, 968).jpegData(0.9);
    auto camera = cameraInfo(cameraJPEG);
    camera[std::string(BGPhotoGLLatitudeKey)] = Value(48.5);
    camera[std::string(BGPhotoGLLongitudeKey)] = Value(2.25);
    camera[std::string(BGPhotoTagsKey)] = std::vector<std::string> { "Holiday", "Beach" };
    camera[std::string(BGPhotoZoomValue)] = Value(1.0f);
    // Resolution index 0 and no JPEG bytes: the saved original comes out at half size, 648x484, in
    // the folder report.
    BGPhotoInfo quarter { { std::string(BGPhotoImageKey), photo(2592, 1936) },
        { std::string(BGPhotoResolutionKey), Value::fromShort(0) } };
    // Zoom or a date stamp already changed the picture: the camera's bytes are not the photo any more.
    BGPhotoInfo prepared { { std::string(BGPhotoImageKey), photo(800, 600) },
        { std::string(BGPhotoImageDataKey), cameraJPEG } };

    // Thumbnails are announced apart from the pending count, so the test also waits until all
    // three notifications have arrived.
    int thumbnails = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        ThumbnailCreatedNotif, nullptr, [&](const platform::Notification&) { ++thumbnails; });
    // Queue order fixes the ids: camera becomes 1, quarter 2 and prepared 3, as the queries below
    // expect.
    for (auto* info : { &camera, &quarter, &prepared })
        queueSave(*info);
    ASSERT_TRUE(waitForSaves());
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return thumbnails == 3; }));

    // Width and Height are still 0 right after the save. Photos without a geotag store -1.0 for
    // both coordinates.
    EXPECT_EQ(
        sql("SELECT ID, Locked, quote(States), SaveState, Width, Height, Latitude, Longitude FROM Photos ORDER BY ID;"),
        "1|0|X'0000000002000000'|2|0|0|48.5|2.25\n"
        "2|0|X'0000000002000000'|2|0|0|-1.0|-1.0\n"
        "3|0|X'0000000002000000'|2|0|0|-1.0|-1.0\n");
    EXPECT_EQ(sql("SELECT Tag FROM Tags, PhotoTagID WHERE PhotoID=1 AND PhotoTagID.TagID=Tags.TagID ORDER BY Tag;"),
        "Beach\nHoliday\n");
    // Mediums fit within 427x320. For 1296x968 the factor is 427/1296, giving a height of 318.9,
    // which becomes 319. For 800x600 the height is 320.25, which becomes 320.
    EXPECT_EQ(folderReport(), "1 1296x968 427x319\n2 648x484 427x319\n3 800x600 427x320");

    auto folder = [](int mediaId) { return VKMediaBase::photoBaseFolder() / std::to_string(mediaId); };
    EXPECT_EQ(pelmo::test::readFileBytes(folder(1) / "original.jpg"), cameraJPEG) << "the camera's own bytes";
    // The prepared picture no longer matches the camera bytes, so its original is encoded anew
    // instead of copied.
    EXPECT_NE(pelmo::test::readFileBytes(folder(3) / "original.jpg"), cameraJPEG);
    // 4.0 is the mean per-channel difference on a 0 to 255 scale.
    EXPECT_LT(std::stod(python(thumbnailDifference,
                  { (folder(1) / "original.jpg").string(), (folder(1) / "thumbnail.raw").string() })),
        4.0);

    // Once saved, the record keeps no original image in memory but has both its image and
    // thumbnail flags set.
    auto record = store()->getMediaforID(1);
    EXPECT_TRUE(record->isImageGenerated());
    EXPECT_TRUE(record->isThumnailGenerated());
    EXPECT_FALSE(std::dynamic_pointer_cast<VKPhoto>(record)->mOriginialImage());
    // The row still holds 0x0. Reopening builds the record from the row, measures the 427x319
    // medium and writes that size back.
    relaunch();
    EXPECT_EQ(store()->getMediaforID(1)->getSize(), (platform::Size { 427, 319 }))
        << "measured once the record is made from its row";
    EXPECT_EQ(sql("SELECT Width, Height FROM Photos WHERE ID=1;"), "427|319\n");
}

TEST_F(VKBackgroundSaveTest, SavesCompleteInOrderOnTheMainThreadWhileTheBadgeCountsDown)
{
    // A snapshot taken inside each observer call: the notification name, whether it was delivered
    // on the main thread, and the pending count at that moment.
    struct Event {
        std::string name;
        bool onMainThread;
        int pending;
    };
    std::vector<Event> events;
    auto record = [&](const platform::Notification& notification) {
        events.push_back(
            { notification.name, platform::Thread::isMainThread(), VKBGOperations::pendingBackgroundSaveCount() });
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    auto queue = VKBGOperations::sharedPhotoOperations();
    auto completed = center.addObserver(BGSaveCompletedNotification, nullptr, record);
    // Badge updates are observed only when the queue object itself posts them.
    auto badge = center.addObserver(BGUpdateBadgeUINotification, queue.get(), record);

    auto library = store();
    // A photo made directly takes id 1, so the queued saves become 2 and 3.
    library->createAndAddPhoto(photo(16, 16));
    queue->pauseOperationQ();
    queueSave(cameraInfo(photo(320, 240).jpegData(0.9)));
    queueSave(cameraInfo(photo(240, 320).jpegData(0.9)));
    EXPECT_TRUE(queue->isOperationQPaused());
    EXPECT_EQ(queue->operationQueueCount(), 2);
    EXPECT_EQ(VKBGOperations::pendingBackgroundSaveCount(), 2);
    // Running the main loop for 0.1 would give a running queue time to save, but a paused one must
    // still have written nothing.
    platform::RunLoop::main().runFor(0.1);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos;"), "1\n") << "a paused queue keeps its saves waiting";

    queue->resumeOperationQ();
    ASSERT_TRUE(waitForSaves());
    // Newest first: the two saves (3 and 2), then the direct photo 1.
    EXPECT_EQ(library->getAll(), (IDList { 3, 2, 1 }));
    std::vector<int> badgeCounts;
    int completions = 0;
    for (const auto& event : events) {
        EXPECT_TRUE(event.onMainThread) << event.name;
        if (event.name == BGUpdateBadgeUINotification)
            badgeCounts.push_back(event.pending);
        else
            ++completions;
    }
    EXPECT_EQ(completions, 2);
    // The pending count is read inside the badge observer, after each save was counted off: 1
    // after the first save, 0 after the second.
    EXPECT_EQ(badgeCounts, (std::vector<int> { 1, 0 }));
}

TEST_F(VKBackgroundSaveTest, CleanUpLetsQueuedSavesReachTheLibraryFirst)
{
    auto library = store();
    auto queue = VKBGOperations::sharedPhotoOperations();
    queue->pauseOperationQ();
    queueSave(cameraInfo(photo(320, 240).jpegData(0.9)));
    queueSave(cameraInfo(photo(320, 240).jpegData(0.9)));
    // cleanUp runs the two saves still waiting in the paused queue before it closes. Their rows
    // (SaveState 2) and files exist, yet the cleaned library lists nothing.
    library->cleanUp();
    EXPECT_EQ(VKBGOperations::pendingBackgroundSaveCount(), 0);
    EXPECT_EQ(library->getAll(), IDList {});
    EXPECT_EQ(sql("SELECT ID, SaveState FROM Photos ORDER BY ID;"), "1|2\n2|2\n");
    // 320x240 already fits within 427x320, so the medium keeps the original size.
    EXPECT_EQ(folderReport(), "1 320x240 320x240\n2 320x240 320x240");
}

TEST_F(VKBackgroundSaveTest, AFailedWriteAddsNothingAndStillCountsDown)
{
    store();
    // A plain file now sits where the photo base folder belongs, so writing any photo folder
    // fails.
    ASSERT_TRUE(FileManager::writeAtomically(VKMediaBase::photoBaseFolder(), std::string_view("not a folder")));
    // Captures console output so that the save's error message can be searched below.
    pelmo::test::ConsoleCapture console;
    queueSave(cameraInfo(photo(64, 48).jpegData(0.9)));
    ASSERT_TRUE(waitForSaves());
    EXPECT_EQ(store()->getAll(), IDList {});
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos;"), "0\n");
    EXPECT_NE(console.error().find("Failed to write the image\n"), std::string::npos);
    // The failed write still counted down, since waitForSaves returned true, and it shows the "not
    // written" alert rather than the "not recorded" one.
    expectSaveFailureAlert("PHOTO_NOT_WRITTEN_ALERT_BODY");
}

// The files are written, the row is refused: the person hears of it, and the photo joins the
// library at the first opening that can write it.
TEST_F(VKBackgroundSaveTest, APhotoTheLibraryCannotRecordIsToldAndAdoptedAtTheNextOpening)
{
    store();
    // From here on, inserting a row fails while file writes still work.
    refuseNewRows(true);
    queueSave(cameraInfo(photo(64, 48).jpegData(0.9)));
    ASSERT_TRUE(waitForSaves());
    EXPECT_EQ(store()->getAll(), IDList {});
    expectSaveFailureAlert("PHOTO_NOT_RECORDED_ALERT_BODY");
    // Folder 1 keeps all three files even though no row names it.
    EXPECT_EQ(folderReport(), "1 64x48 64x48");

    // While rows are still refused, opening adopts nothing. The next opening that can insert adds
    // folder 1 as a row with SaveState 2.
    relaunch();
    EXPECT_EQ(store()->getAll(), IDList {}) << "still refused at the next opening";
    refuseNewRows(false);
    relaunch();
    EXPECT_EQ(store()->getAll(), (IDList { 1 }));
    EXPECT_EQ(sql("SELECT ID, SaveState FROM Photos;"), "1|2\n");
}

// A child process saves photo after photo and is killed at some point of a save; the library it
// leaves must open, and every row must have its three files.
TEST_F(VKBackgroundSaveTest, AKillDuringASaveLeavesNoRowWithoutFiles)
{
    // The child is killed after the 1st and after the 4th completion, so that the kill lands at
    // different points of later saves.
    for (int completionsBeforeKill : { 1, 4 }) {
        SCOPED_TRACE(completionsBeforeKill);
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child marks itself as the main thread, gets a fresh main loop and a simulated
        // restart, and runs its own library. Each completion writes one byte into the pipe.
        if (child == 0) {
            close(reports[0]);
            platform::Thread::markCurrentAsMain();
            platform::RunLoop::resetMain();
            TestHome::simulateRestart();
            launch();
            auto token = platform::NotificationCenter::defaultCenter().addObserver(BGSaveCompletedNotification, nullptr,
                [&](const platform::Notification&) { (void)!write(reports[1], "s", 1); });
            auto jpeg = photo(1024, 768).jpegData(0.9);
            for (int i = 0; i < 40; ++i)
                queueSave(cameraInfo(jpeg));
            platform::RunLoop::main().runFor(120);
            // _exit skips static destructors and atexit handlers, including gtest's, in the child.
            _exit(0);
        }
        close(reports[1]);
        char report;
        // Blocks until the child has reported this many completed saves. The kill then hits
        // somewhere in a later save.
        for (int i = 0; i < completionsBeforeKill; ++i)
            ASSERT_EQ(read(reports[0], &report, 1), 1);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(reports[0]);

        // Reopening processes whatever the killed child left half done.
        relaunch();
        auto library = store();
        ASSERT_TRUE(library->isDataValid());
        EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos WHERE SaveState!=2;"), "0\n");
        std::string expected;
        // Prepending turns getAll's newest-first order into ascending lines, matching the numeric
        // sort of the folder report. 1024x768 fits to 427x320.25, which becomes 320.
        for (auto mediaId : library->getAll())
            expected = std::to_string(mediaId) + " 1024x768 427x320\n" + expected;
        // At least every reported save must survive the kill.
        EXPECT_GE(std::count(expected.begin(), expected.end(), '\n'), completionsBeforeKill);
        // folderReport has no trailing newline, so one is appended to compare with expected.
        EXPECT_EQ(folderReport() + "\n", expected) << "every folder has a row, every row its files";
    }
}
