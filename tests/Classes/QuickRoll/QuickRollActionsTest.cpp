/*
 * Drives the quick-roll browser's options actions end to end through the QuickRollFixture helpers.
 * Media are added, options mode is opened, media are tapped to select and a named button is
 * tapped; results are then read from the Photos table, the album, alerts and the top screen. The
 * QuickRollActions destructor undoes process-wide state: it resets the reachability override,
 * stops both sharing servers and restores the FTP port, so later cases do not inherit them.
 * AlbumImportFlow adds picking from the photo album, and SharingSwitches opens the WiFi/FTP panel
 * and taps a server under forced reachability and interface names.
 */
#include "QuickRollFixture.h"

#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/QuickRoll/PasswordPanel.h"
#include "Classes/QuickRoll/SyncProgressOverlay.h"
#include "Classes/QuickRoll/WiFiFTPSharing.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Classes/Share/ShareViewController.h"
#include "Classes/Share/VKSharingServers.h"
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Services/NetworkInterfaces.h"
#include "Platform/Services/Reachability.h"
#include "Platform/UI/ImagePickerController.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/PhotoAlbum.h"
#include "Platform/UI/TextField.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using IDs = std::vector<std::int64_t>;

class QuickRollActions : public QuickRollFixture {
protected:
    ~QuickRollActions() override
    {
        platform::Reachability::shared().setOverride(std::nullopt);
        VKSharingServers::shared()->stopWebServer();
        VKSharingServers::shared()->stopFtpServer();
        WiFiFTPSharing::setFtpPort(VKSharingServers::ftpPort);
    }

    // Options mode with the first `count` media of the list selected.
    void selectInOptions(int count)
    {
        // Indexes follow list order, newest first, so a count of 2 selects the two most recently
        // added media; a count of 0 leaves selection to the case.
        openBrowser();
        openOptions();
        for (int index = 0; index < count; ++index)
            tapMedium(index);
    }

    std::string lockedColumn()
    {
        // Ordered by id, the Locked flags become one comma-separated line, e.g. '0,1,1' when the
        // two newer of three photos are locked; the expected strings include the newline that sql
        // returns.
        return sql("select group_concat(Locked, ',') from (select Locked from Photos order by ID)");
    }

    std::size_t albumFiles() const { return platform::PhotoAlbum::items().size(); }
};

TEST_F(QuickRollActions, LockWithoutAPasswordOnlyPointsToTheSettings)
{
    addPhoto();
    selectInOptions(1);
    // Without a password the lock action only shows an alert with an empty title; nothing is
    // locked and the selection stays.
    tapNamed("Lock");
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->title(), "");
    EXPECT_EQ(lastAlert()->message(), "Please set a Password in Settings");
    EXPECT_EQ(lockedColumn(), "0\n");
    EXPECT_EQ(list()->numberOfSelectedMedias(), 1);
}

TEST_F(QuickRollActions, LocksAtOnceAndUnlocksOnlyWithThePassword)
{
    ASSERT_TRUE(VKLockPassword::set("s3cret"));
    addPhoto();
    addPhoto();
    addPhoto();
    selectInOptions(2);
    // With a password, locking is immediate: the two newest (ids 2 and 3) lock and the selection
    // clears.
    tapNamed("Lock");
    EXPECT_EQ(lockedColumn(), "0,1,1\n");
    EXPECT_EQ(list()->numberOfSelectedMedias(), 0);

    // With both locked media selected the button unlocks, and Unlock opens the password panel
    // instead of acting.
    tapMedium(0);
    tapMedium(1);
    EXPECT_FALSE(top()->mIsLock()) << "two locked media: the button unlocks";
    tapNamed("Unlock");
    auto& panel = *top()->passwordPanel();
    ASSERT_TRUE(panel.isShown());
    // A wrong and an empty password each leave the panel open, show the mismatch message, empty
    // the field and change no flag.
    for (const std::string typed : { "wrong", "" }) {
        panel.mPasswordTextfield()->setText(typed);
        tapNamed("Unlock");
        EXPECT_TRUE(panel.isShown()) << typed;
        EXPECT_EQ(panel.mPasswordErrorString()->text(), "Password do not match");
        EXPECT_EQ(panel.mPasswordTextfield()->text(), "");
        EXPECT_EQ(lockedColumn(), "0,1,1\n");
    }
    panel.mPasswordTextfield()->setText("s3cret");
    // The right password unlocks both, hides the panel and turns the button back to locking.
    tapNamed("Unlock");
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(lockedColumn(), "0,0,0\n");
    EXPECT_TRUE(top()->mIsLock());
}

TEST_F(QuickRollActions, CancelClosesThePasswordPanelAndKeepsTheLock)
{
    ASSERT_TRUE(VKLockPassword::set("s3cret"));
    const auto id = addPhoto();
    // Locked directly in the store, so the case starts from a locked medium without going through
    // the Lock button.
    VKDataSource::sharedDataSource()->lockMediasInArrayWithState({ id }, true);
    selectInOptions(1);
    tapNamed("Unlock");
    ASSERT_TRUE(top()->passwordPanel()->isShown());
    tapNamed("Cancel");
    EXPECT_FALSE(top()->passwordPanel()->isShown());
    EXPECT_EQ(lockedColumn(), "1\n");
}

TEST_F(QuickRollActions, DeleteAsksThenRemovesRowsAndFolders)
{
    const auto kept = addPhoto();
    const auto first = addPhoto();
    const auto second = addPhoto();
    const auto folderOf = [](std::int64_t id) {
        return VKDataSource::sharedDataSource()->getMediaforID(id)->folderPath();
    };
    // Folders are read before the delete, while their records still exist.
    const auto firstFolder = folderOf(first);
    const auto secondFolder = folderOf(second);
    selectInOptions(2);
    tapNamed("Trash");
    // Cancel in the confirmation leaves all three rows.
    ASSERT_TRUE(lastAlert()->pressButtonWithTitle("Cancel"));
    EXPECT_EQ(sql("select count(*) from Photos"), "3\n");

    tapNamed("Trash");
    ASSERT_TRUE(lastAlert()->pressButtonWithTitle("Delete"));
    // Delete removes the two newest rows and their folders, leaving only the first photo in the
    // table and the list.
    EXPECT_EQ(sql("select group_concat(ID) from Photos"), std::to_string(kept) + "\n");
    EXPECT_FALSE(std::filesystem::exists(firstFolder));
    EXPECT_FALSE(std::filesystem::exists(secondFolder));
    EXPECT_EQ(list()->numberOfPhotos(), 1);
    EXPECT_EQ(top()->mTitleLabel()->text(), "0 of 1");
}

TEST_F(QuickRollActions, ExportCountsEachMediumAndMarksThemSynced)
{
    // Three photos, each filled with a different single colour.
    const IDs ids { addPhoto({ 1, 0, 0, 1 }), addPhoto({ 0, 1, 0, 1 }), addPhoto({ 0, 0, 1, 1 }) };
    selectInOptions(3);
    // Tapped without turning the loop, which would run the whole export chain at once.
    button("Sync")->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    // Before any loop turn the overlay shows and interaction is blocked.
    auto progress = top()->syncProgress();
    ASSERT_TRUE(progress && progress->isShown());
    EXPECT_TRUE(platform::Application::shared().isIgnoringInteractionEvents());
    // Each completion posts the next export; a call posted again after every one of them reads
    // the label in between.
    std::vector<std::string> labels { progress->labelText() };
    int turns = 0;
    // The function captures a weak pointer to itself so reposting does not form an ownership
    // cycle. It stops once three label texts are seen or after ten turns, so it cannot repost
    // forever.
    auto record = std::make_shared<std::function<void()>>();
    *record = [&, record = std::weak_ptr(record)] {
        if (labels.back() != progress->labelText())
            labels.push_back(progress->labelText());
        if (labels.size() < 3 && ++turns < 10)
            platform::RunLoop::main().post(*record.lock());
    };
    platform::RunLoop::main().post(*record);
    // A zero-length run handles the posted chain; by its end the bar is full.
    platform::RunLoop::main().runFor(0.0);
    EXPECT_DOUBLE_EQ(progress->fillWidth(), progress->barWidth());
    // Half a second more lets the overlay hide and interaction resume.
    platform::RunLoop::main().runFor(0.5);
    EXPECT_FALSE(progress->isShown());
    EXPECT_FALSE(platform::Application::shared().isIgnoringInteractionEvents());
    EXPECT_EQ(list()->numberOfSelectedMedias(), 0);
    for (auto id : ids)
        EXPECT_TRUE(VKDataSource::sharedDataSource()->getMediaforID(id)->isSynched()) << id;
    // The album holds three pictures an independent decoder reads.
    ASSERT_EQ(albumFiles(), 3U);
    // Each exported picture must probe as 64 x 48 with ffprobe, and no alert may remain.
    for (const auto& item : platform::PhotoAlbum::items())
        EXPECT_EQ(pelmo::test::runProgram({ "ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of",
                      "csv=p=0", item.path.string() }),
            std::optional<std::string>("64,48\n"));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

// A medium the album refuses loses its synced mark again, the others keep theirs, and the user
// is told at the end.
TEST_F(QuickRollActions, ExportOfAMediumTheAlbumRefusesLeavesItUnsyncedAndSaysSo)
{
    const auto good = addPhoto();
    // The video's media file is removed after creation, so the album has nothing to take for it.
    auto video = VKDataSource::sharedDataSource()->createVideoWithURLPath(makeMovie("clip.mov"));
    ASSERT_TRUE(video);
    ASSERT_TRUE(platform::FileManager::removeItem(video->getAbsouluteMediaPath()));
    selectInOptions(2);
    tapNamed("Sync");
    // Two seconds lets the whole chain finish: the photo stays synced, the video does not, one
    // file reaches the album and an alert reports the failure.
    platform::RunLoop::main().runFor(2.0);
    EXPECT_FALSE(top()->syncProgress()->isShown());
    EXPECT_TRUE(VKDataSource::sharedDataSource()->getMediaforID(good)->isSynched());
    EXPECT_FALSE(video->isSynched());
    EXPECT_EQ(albumFiles(), 1U);
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->message(), "Some media could not be saved to the photo album.");
}

TEST_F(QuickRollActions, ExportProgressCreepsWhileAWriteIsSlowButNeverPastItsMedium)
{
    // The overlay alone: w is half the bar, the end the fill must not pass. Called with 0.1w and
    // w, the fill reaches 0.3w after 3.5 s, and after 20 s more it is past 0.85w but still short
    // of w.
    SyncProgressOverlay overlay({ 0, 0, 320, 480 });
    overlay.setFillWidth(0);
    const double w = overlay.barWidth() / 2;
    overlay.scheduleProgressSteps(0.1 * w, w);
    platform::RunLoop::main().runFor(3.5);
    EXPECT_NEAR(overlay.fillWidth(), 0.3 * w, 1e-9);
    platform::RunLoop::main().runFor(20);
    EXPECT_LT(overlay.fillWidth(), w);
    EXPECT_GT(overlay.fillWidth(), 0.85 * w);
}

TEST_F(QuickRollActions, ShareOpensThePhotoShareWithTheSelectionOrTheVideoShareForOneVideo)
{
    const auto first = addPhoto();
    const auto second = addPhoto();
    // Nothing is selected at first; tapping index 1 and then 0 selects the older photo first, and
    // the share screen gets ids in that tap order.
    selectInOptions(0);
    tapMedium(1);
    tapMedium(0);
    tapNamed("Share");
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(
        browserNavigation->modalViewController());
    ASSERT_TRUE(navigation);
    auto share = std::dynamic_pointer_cast<ShareViewController>(navigation->topViewController());
    ASSERT_TRUE(share);
    EXPECT_EQ(share->sharedMediaIds(), (IDs { first, second }));
    // The selection clears once the share screen opens.
    EXPECT_EQ(list()->numberOfSelectedMedias(), 0);
}

class AlbumImportFlow : public QuickRollActions {
protected:
    // Opens the picker from the normal screen and picks the album file named `name`.
    void pick(const std::filesystem::path& file)
    {
        // Picking starts from the normal screen, not options mode; the picker is modal on the
        // browser's navigation and rows are tapped by file name.
        openBrowser();
        tapNamed("Photo Album");
        auto picker = std::dynamic_pointer_cast<platform::ImagePickerController>(
            browserNavigation->modalViewController());
        ASSERT_TRUE(picker);
        tapNamed(file.filename().string());
        // The zero-length run lets work posted after the pick run before the case checks the
        // result.
        platform::RunLoop::main().runFor(0.0);
    }

    template <typename Screen> std::shared_ptr<Screen> openedScreen() const
    {
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(
            browserNavigation->modalViewController());
        // Null when the modal screen is not a navigation controller or its top screen is not of
        // the requested type.
        return navigation ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
    }
};

TEST_F(AlbumImportFlow, APictureBecomesAWholePhotoAndOpensTheEditor)
{
    // A 200 x 150 opaque image in one colour, saved as JPEG at quality 0.9 and then added to the
    // album.
    auto context = platform::BitmapContext::createImageContext({ 200, 150 }, true, 1.0);
    context->setFillColor({ 0, 0.5, 1, 1 });
    context->fillRect({ 0, 0, 200, 150 });
    ASSERT_TRUE(platform::FileManager::writeAtomically(scratch / "beach.jpg", context->makeImage()->jpegData(0.9)));
    const auto added = platform::PhotoAlbum::addFile(scratch / "beach.jpg");
    ASSERT_TRUE(added);
    pick(*added);
    auto editor = openedScreen<VKEditController>();
    ASSERT_TRUE(editor);
    const auto id = editor->mActivePhotoId();
    // One Photos row; the photo's folder under Documents/Photos/<id> holds original, medium and
    // thumbnail files.
    EXPECT_EQ(editor->mParentNavigator(), 1);
    EXPECT_EQ(sql("select count(*) from Photos"), "1\n");
    const auto folder = home.documents() / "Photos" / std::to_string(id);
    for (const char* file : { "original.jpg", "medium.jpg", "thumbnail.raw" })
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
}

TEST_F(AlbumImportFlow, AMovieBecomesAVideoWithItsFirstFrameAndDuration)
{
    // A two-second movie; the duration read back must be within 0.15 s of it.
    const auto added = platform::PhotoAlbum::addFile(makeMovie("holiday.mov", 2.0));
    ASSERT_TRUE(added);
    pick(*added);
    auto screen = openedScreen<VKVideoEditController>();
    ASSERT_TRUE(screen);
    const auto id = screen->mActiveVideoId();
    auto video = std::dynamic_pointer_cast<VKVideo>(VKDataSource::sharedDataSource()->getMediaforID(id));
    ASSERT_TRUE(video);
    EXPECT_NEAR(video->getDuration(), 2.0, 0.15);
    const auto folder = home.documents() / "Videos" / std::to_string(id);
    for (const char* file : { "original.mov", "medium.jpg", "thumbnail.raw" })
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
}

TEST_F(AlbumImportFlow, AMovieWithoutAReadableFrameFailsAndLeavesNothing)
{
    // A text file with a .mov name has no frame to read. The import fails with an alert, the
    // picker stays open, no row is added, and the Videos folder is absent or empty.
    ASSERT_TRUE(platform::FileManager::writeAtomically(scratch / "broken.mov", std::string_view("not a movie at all")));
    const auto added = platform::PhotoAlbum::addFile(scratch / "broken.mov");
    ASSERT_TRUE(added);
    pick(*added);
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->title(), "Import Failed");
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ImagePickerController>(browserNavigation->modalViewController()))
        << "the picker stays";
    EXPECT_EQ(sql("select count(*) from Photos"), "0\n");
    EXPECT_FALSE(std::filesystem::exists(home.documents() / "Videos")
        && !platform::FileManager::contentsOfDirectory(home.documents() / "Videos")->empty());
}

class SharingSwitches : public QuickRollActions {
protected:
    void openPanelAndTap(const std::string& server)
    {
        // Opens the sharing panel on the browser, taps a server by name and expects the panel to
        // close whatever the outcome.
        addPhoto();
        openBrowser();
        tapNamed("WiFi/FTP");
        ASSERT_TRUE(browser->sharing()->isPanelOpen());
        tapNamed(server);
        EXPECT_FALSE(browser->sharing()->isPanelOpen());
    }
};

TEST_F(SharingSwitches, WithoutANetworkNeitherServerStarts)
{
    // Forced unreachable: each server answers with its own error alert and does not start; the
    // first alert is dismissed so the second tap raises a fresh one.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::NotReachable);
    openPanelAndTap("WiFi");
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->tag(), WiFiFTPSharing::noNetworkAlertTag);
    EXPECT_EQ(lastAlert()->title(), platform::localizedString("WIFI_ERROR_TITLE"));
    EXPECT_FALSE(VKSharingServers::shared()->isWebServerRunning());
    lastAlert()->pressButtonAtIndex(0);
    tapNamed("WiFi/FTP");
    tapNamed("FTP");
    EXPECT_EQ(lastAlert()->title(), platform::localizedString("FTP_ERROR_TITLE"));
    EXPECT_EQ(lastAlert()->message(), platform::localizedString("NETWORK_ALERT_BODY"));
    EXPECT_FALSE(VKSharingServers::shared()->isFtpServerRunning());
}

TEST_F(SharingSwitches, WiFiRunsWhileItsAddressAlertShows)
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    platform::NetworkInterfaces::setSharingInterfaceName("lo");
    VKSharingServers::shared()->setListeningAddress("localhost");
    openPanelAndTap("WiFi");
    platform::NetworkInterfaces::setSharingInterfaceName("");
    ASSERT_TRUE(lastAlert());
    ASSERT_EQ(lastAlert()->tag(), WiFiFTPSharing::wifiAddressAlertTag);
    EXPECT_TRUE(VKSharingServers::shared()->isWebServerRunning());
    EXPECT_NE(lastAlert()->message().find("127.0.0.1"), std::string::npos) << lastAlert()->message();
    // Dismissing the address alert stops the web server.
    lastAlert()->pressButtonAtIndex(0);
    EXPECT_FALSE(VKSharingServers::shared()->isWebServerRunning());
}

TEST_F(SharingSwitches, FTPSaysItRunsOnlyWhenItListens)
{
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWiFi);
    platform::NetworkInterfaces::setSharingInterfaceName("lo");
    VKSharingServers::shared()->setListeningAddress("127.0.0.1");
    // Another program holds the port.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    WiFiFTPSharing::setFtpPort(ntohs(address.sin_port));
    openPanelAndTap("FTP");
    // Instead of the address alert, the FTP error alert shows and the server reports not running.
    ASSERT_TRUE(lastAlert());
    EXPECT_EQ(lastAlert()->title(), platform::localizedString("FTP_ERROR_TITLE"));
    EXPECT_FALSE(VKSharingServers::shared()->isFtpServerRunning());
    lastAlert()->pressButtonAtIndex(0);
    // With the socket closed the port is free, so the second tap starts FTP and shows its address
    // alert; dismissing that alert stops the server.
    close(holder);

    tapNamed("WiFi/FTP");
    tapNamed("FTP");
    platform::NetworkInterfaces::setSharingInterfaceName("");
    ASSERT_EQ(lastAlert()->tag(), WiFiFTPSharing::ftpAddressAlertTag);
    EXPECT_TRUE(VKSharingServers::shared()->isFtpServerRunning());
    lastAlert()->pressButtonAtIndex(0);
    EXPECT_FALSE(VKSharingServers::shared()->isFtpServerRunning());
}
