/*
 * Checks that the library's shared-media view lists only photos and videos whose files are saved
 * and which are not locked, and that the web and FTP sharing servers serve from that same view.
 * The fixture's helper saves all three image sizes so a photo counts as saved. The test then adds
 * a locked photo, a photo without files and a video, queries the view directly, and finally drives
 * both servers with curl from a child process while this thread answers them.
 */
#include "Classes/Share/WiFiSharing/VKLibrarySharedMedia.h"

#include "Classes/Model/MediaFixture.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Share/VKSharingServers.h"
#include "Support/ChildProcess.h"
#include "Support/ServeUntil.h"

#include <fstream>

class VKLibrarySharedMediaTest : public MediaFixture {
protected:
    // A saved photo of the real media store, with all three of its files.
    static long savedPhoto(int width, int height);
};

// The record is created through the shared data source and then gets its original, medium and
// thumbnail images written; a record made without these writes, like `unsaved` below, is not shown
// as shared.
long VKLibrarySharedMediaTest::savedPhoto(int width, int height)
{
    auto image = photo(width, height);
    long id = static_cast<long>(VKDataSource::sharedDataSource()->createAndAddPhoto(image));
    auto record = VKDataSource::sharedDataSource()->getMediaforID(id);
    EXPECT_TRUE(record->saveOriginalImage(image));
    EXPECT_TRUE(record->saveMediumImage(image));
    EXPECT_TRUE(record->saveThumbImage(image));
    return id;
}

TEST_F(VKLibrarySharedMediaTest, ShowsSavedUnlockedMediaOfTheStoreToBothServers)
{
    long landscape = savedPhoto(64, 48);
    long locked = savedPhoto(48, 64);
    long portrait = savedPhoto(48, 64);
    long unsaved = static_cast<long>(store()->createAndAddPhoto(photo(8, 8)));
    std::filesystem::path movie = platform::Paths::temporaryDirectory() / "clip.mov";
    std::ofstream(movie, std::ios::binary) << std::string(5000, 'm');
    auto video = store()->createVideoWithURLPath(movie);
    ASSERT_TRUE(video);
    video->setDuration(125.7);
    // Only `locked` changes state here, so it must drop out of the list and its original must be
    // refused by the web server below.
    ASSERT_TRUE(store()->lockMediasInArrayWithState({ locked }, true));

    VKLibrarySharedMedia media;
    using Kind = VKSharedMedia::Kind;
    // The photo added last comes first: portrait was created after landscape.
    EXPECT_EQ(media.sharedMediaIDs(Kind::Photo), (std::vector<long> { portrait, landscape }));
    EXPECT_EQ(media.sharedMediaIDs(Kind::Video), (std::vector<long> { static_cast<long>(video->getPrimaryID()) }));
    EXPECT_FALSE(media.isShared(locked, Kind::Photo));
    EXPECT_FALSE(media.isShared(unsaved, Kind::Photo));
    EXPECT_FALSE(media.isShared(landscape, Kind::Video));
    EXPECT_GT(media.mediaSize(landscape).width, media.mediaSize(landscape).height);
    EXPECT_DOUBLE_EQ(media.mediaDuration(video->getPrimaryID()), 125.7);

    auto servers = VKSharingServers::shared();
    servers->setListeningAddress("localhost");
    auto web = servers->startWebServer();
    // The values returned hold the ports the client connects to; both must be present before any
    // request goes out.
    auto ftp = servers->startFtpServer(0);
    ASSERT_TRUE(web && ftp);
    std::string http = "http://127.0.0.1:" + std::to_string(*web);
    // The client runs as a separate process so this thread stays free to answer it: three HTTP
    // status codes for the listing, an unlocked original and a locked original, then the FTP name
    // listing of Photos.
    auto client = runCommandAsync("for path in /photos Photos/" + std::to_string(landscape) + "/original.jpg Photos/"
        + std::to_string(locked) + "/original.jpg; do timeout 10 curl -s -o /dev/null -w '%{http_code} ' " + http
        + "/$path; done; " + "timeout 10 curl -s -l ftp://127.0.0.1:" + std::to_string(*ftp) + "/Photos/");
    // Traced: 200 for /photos, 200 for landscape's original, 404 for the locked one, then the FTP
    // listing with portrait.jpg before landscape.jpg, one name per line.
    std::string expected = "200 200 404 " + std::to_string(portrait) + ".jpg\n" + std::to_string(landscape) + ".jpg\n";
    EXPECT_EQ(serveWhile(client).output, expected);
    servers->stopWebServer();
    servers->stopFtpServer();
}
