/*
 * Tests the web sharing server by starting it through VKSharingServers on a loopback port, serving
 * a fixture library in a temporary Documents folder, and driving it with raw socket exchanges,
 * curl, Python scripts and a headless browser. SetUp copies the WiFi web folder into Documents,
 * points the servers at the fixture and starts the web server. It then records the open descriptor
 * count and a snapshot of Documents, and changes() reports every file added, altered or removed
 * against that snapshot. Each request runs asynchronously while the test thread waits for it
 * through serveWhile. TearDown fails any test that leaves a descriptor open.
 */
#include "Classes/Share/WiFiSharing/VKHTTPConnection.h"
#include "Classes/Share/VKSharingServers.h"
#include "Classes/Share/WiFiSharing/HTTPConnection.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/ChildProcess.h"
#include "Support/HTTPReply.h"
#include "Support/LoopbackPeer.h"
#include "Support/MainLoop.h"
#include "Support/RawClient.h"
#include "Support/ServeUntil.h"
#include "Support/SharedLibraryFixture.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace {

// Counts occurrences of `what` in `text`, overlapping ones included, because each search restarts
// one byte past the last hit: count("aaa", "aa") is 2.
int count(const std::string& text, const std::string& what)
{
    int found = 0;
    // An empty `what` matches at every position, so it would count text.size() + 1.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// Fixture whose members are set in SetUp and read by every test; `before` and `descriptors` are
// the baselines that changes() and TearDown compare against.
class VKHTTPConnectionTest : public HomeTest {
protected:
    void SetUp() override
    {
        documents = home_.documents();
        library = std::make_shared<SharedLibraryFixture>(documents);
        // The web folder is copied before the snapshot is taken, so its files never show up in
        // changes().
        fs::copy(platform::Bundle::main().bundlePath() / "WiFi", documents / "WiFi", fs::copy_options::recursive);
        servers = VKSharingServers::shared();
        servers->setSharedMedia(library);
        servers->setListeningAddress("localhost");
        // The server must be listening before the baseline descriptor count is taken, so that its
        // listening socket is part of the baseline rather than a leak.
        restart();
        // Every upload notice bumps uploadNotices; tests compare it with the number of files
        // actually stored.
        uploads = platform::NotificationCenter::defaultCenter().addObserver(
            std::string(NewFileUploaded), nullptr, [this](const auto&) { ++uploadNotices; });
        descriptors = SharedLibraryFixture::openDescriptors();
        before = SharedLibraryFixture::snapshot(documents);
    }

    void TearDown() override
    {
        // Connections may be released a turn after a reply ends, so this waits, with a limit of 5,
        // for the count to come back rather than checking once.
        EXPECT_TRUE(
            pelmo::test::runMainUntil([&] { return SharedLibraryFixture::openDescriptors() == descriptors; }, 5));
        servers->stopWebServer();
    }

    // Also called by tests to start again with other limits or a new upload space; on failure the
    // ASSERT returns from restart only, leaving port and url unchanged.
    void restart(const clients::HTTPServer::Limits& limits = {})
    {
        auto started = servers->startWebServer(limits);
        ASSERT_TRUE(started);
        port = *started;
        url = "http://127.0.0.1:" + std::to_string(port);
    }

    // A POST head for a form body of `length` bytes, and such a body with one file.
    static std::string postHead(std::size_t length)
    {
        // postHead(10) ends in "Content-Length: 10\r\n\r\n"; the final CRLF closes the head, and
        // one test strips it to append one more header.
        return "POST /photos HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    }
    static std::string form(const std::string& fileName, const std::string& content)
    {
        // The boundary is always "b", and the closing "--b--" follows the content on its own line,
        // so an empty content still makes a complete form.
        return "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + fileName + "\"\r\n\r\n" + content
            + "\r\n--b--\r\n";
    }

    CommandResult run(const std::string& command)
    {
        auto client = runCommandAsync(command);
        // Commands get a limit of 60, longer than the limits the tests pass to timeout and curl,
        // so a hung command fails on its own timeout first.
        return serveWhile(client, 60);
    }

    HTTPReply get(const std::string& target)
    {
        // The client stops reading once HTTPReply::complete sees a whole reply, so a kept-alive
        // connection does not hold the test until it times out.
        auto client = exchangeAsync(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 10,
            [](const std::string& wire) { return HTTPReply::complete(wire); });
        std::string wire = serveWhile(client).bytes;
        return HTTPReply::parse(wire);
    }

    // curl's upload of `content` as the form's only file; answers the status and the stored files.
    int upload(const std::string& fileName, const std::string& content, const std::string& extra = "")
    {
        fs::path local = home_.root() / "upload.bin";
        SharedLibraryFixture::write(local, content);
        // curl prints only the status code; if curl gets no answer it prints 000, so atoi gives 0.
        CommandResult result = run("timeout 20 curl -s -o /dev/null -w '%{http_code}' " + extra + " -F 'file=@"
            + local.string() + ";filename=\"" + fileName + "\"' " + url + "/photos");
        return std::atoi(result.output.c_str());
    }

    // Maps each relative name to its content; a file that is new or whose bytes differ is listed,
    // and one that disappeared is listed as "(removed)".
    std::map<std::string, std::string> changes()
    {
        auto after = SharedLibraryFixture::snapshot(documents);
        std::map<std::string, std::string> added;
        for (auto& [name, content] : after) {
            // The count check short-circuits, so before[name] never inserts an empty entry into
            // the baseline.
            if (!before.count(name) || before[name] != content)
                added[name] = content;
        }
        for (auto& [name, content] : before) {
            if (!after.count(name))
                added[name] = "(removed)";
        }
        return added;
    }

    fs::path documents;
    std::shared_ptr<SharedLibraryFixture> library;
    std::shared_ptr<VKSharingServers> servers;
    std::uint16_t port = 0;
    std::string url;
    platform::NotificationToken uploads;
    int uploadNotices = 0;
    std::size_t descriptors = 0;
    std::map<std::string, std::string> before;
};

}

TEST_F(VKHTTPConnectionTest, PagesListTheSharedMediaWithTheirCells)
{
    // "/" and "/photos" must answer the same page, which this test checks through their bodies.
    HTTPReply root = get("/");
    HTTPReply photos = get("/photos");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.headers["content-type"], "text/html; charset=UTF-8");
    EXPECT_EQ(root.body, photos.body);
    // The fixture's photo 2 is not shared, so only two photo cells appear.
    EXPECT_EQ(count(photos.body, "<div class=\"cell\">"), 2);
    EXPECT_NE(photos.body.find("<div id=\"navrt\">2 Photos Total</div>"), std::string::npos);
    // The portrait image is 125 wide by 167 high and the landscape one 125 by 94; the portrait
    // cell must also come first.
    std::size_t portrait = photos.body.find(
        "<div class=\"image\"><img src=\"Photos/4/thumbnail.raw\" width=\"125\" height=\"167\"");
    std::size_t landscape = photos.body.find(
        "<div class=\"image1\"><img src=\"Photos/1/thumbnail.raw\" width=\"125\" height=\"94\"");
    EXPECT_NE(portrait, std::string::npos);
    EXPECT_NE(landscape, std::string::npos);
    EXPECT_LT(portrait, landscape);
    EXPECT_NE(photos.body.find("<a href=\"Photos/1/original.jpg?is_download\">"), std::string::npos);
    EXPECT_EQ(photos.body.find("Photos/2/"), std::string::npos);

    HTTPReply videos = get("/videos?tab=1");
    EXPECT_NE(videos.body.find("1 Videos Total"), std::string::npos);
    // A video cell shows its duration as mm:ss and its size in MB with two decimals.
    EXPECT_NE(videos.body.find("<br />02:05, 3.00 MB<br />"), std::string::npos);
    EXPECT_NE(videos.body.find("WiFi/Images/Play.png"), std::string::npos);
    // The date is matched by shape only, so the check holds for any day and time of the fixture.
    EXPECT_TRUE(std::regex_search(videos.body,
        std::regex("<p>(Sun|Mon|Tue|Wed|Thu|Fri|Sat), \\d{1,2} [A-Z][a-z]{2}, \\d{1,2}:\\d{1,2} (AM|PM)<br />")));

    fs::path page = home_.root() / "page.xhtml";
    SharedLibraryFixture::write(page, photos.body);
    // Python's minidom raises on markup that is not well-formed XML, so "ok" proves the page
    // parses as XHTML.
    EXPECT_EQ(
        run("/usr/bin/python3 -c \"import xml.dom.minidom, sys; xml.dom.minidom.parse(sys.argv[1]); print('ok')\" "
            + page.string() + " 2>&1")
            .output,
        "ok\n");
}

TEST_F(VKHTTPConnectionTest, ServesOnlySharedMediaAndTheWebFolder)
{
    const char* allowed[] = {
        "/Photos/1/original.jpg",
        "/Photos/1/thumbnail.raw",
        "/Videos/3/original.mov?is_download",
        "/WiFi/Css/style.css",
        "/WiFi/Scripts/jquery.js",
        "/WiFi/Images/Download.png",
    };
    for (const char* target : allowed)
        EXPECT_EQ(get(target).status, 200) << target;
    EXPECT_EQ(get("/Photos/1/original.jpg").body, library->photo);
    EXPECT_EQ(get("/WiFi/Css/style.css").headers["content-type"], "text/css");

    // Refused targets cover the library's own files, unshared or misnumbered media, the wrong file
    // kind for a medium, bare folders, dot segments, percent-encoded dots and slashes, and an
    // encoded NUL.
    const char* refused[] = {
        "/PhotoLibrary",
        "/PhotoLibrarybackup",
        "/bingSession.file",
        "/notes.txt",
        "/Recordings/img.rgb",
        "/Photos/2/original.jpg",
        "/Photos/2/thumbnail.raw",
        "/photos/../Photos/2/original.jpg",
        "/Photos/1/medium.jpg",
        "/Photos/01/original.jpg",
        "/Photos/+1/original.jpg",
        "/Photos/1/original.mov",
        "/Videos/1/original.jpg",
        "/Videos/3/original.jpg",
        "/Photos/1",
        "/Photos",
        "/WiFi",
        "/WiFi/",
        "/WiFi/../PhotoLibrary",
        "/WiFi/%2e%2e/PhotoLibrary",
        "/%2e%2e/Documents/PhotoLibrary",
        "/photos/",
        "/index.html",
        "/Photos/1/original.jpg%00.css",
        "/Photos%2f1%2foriginal.jpg/..",
    };
    for (const char* target : refused)
        EXPECT_EQ(get(target).status, 404) << target;
    // None of these requests may create or alter a file.
    EXPECT_TRUE(changes().empty());
}

// A thumbnail asked for again comes from the images kept by the first reply, without the file
// being opened or looked at: it must still be the image of the file that is there now, however it
// changed, and never a link's.
TEST_F(VKHTTPConnectionTest, AThumbnailAskedForAgainIsTheImageOfTheFileThereNow)
{
    const fs::path thumbnail = documents / "Photos/1/thumbnail.raw";
    const std::string target = "/Photos/1/thumbnail.raw";
    // One byte throughout, so that the image's pixels are the file's bytes whatever their order.
    auto uniform = [](char byte) { return std::string(128 * 128 * 3, byte); };
    // The first request fills the cache; the second must come back identical.
    const std::string first = get(target).body;
    EXPECT_EQ(get(target).body, first);

    SharedLibraryFixture::write(home_.root() / "replacement.raw", uniform('\x11'));
    // The rename puts a new file in place under the same name.
    fs::rename(home_.root() / "replacement.raw", thumbnail);
    HTTPReply replaced = get(target);
    // 49206 is the 54-byte BMP header plus 128 × 128 × 3 = 49152 pixel bytes.
    EXPECT_EQ(replaced.headers["content-length"], "49206");
    EXPECT_EQ(replaced.body.substr(0, 2), "BM");
    EXPECT_EQ(replaced.body.substr(54), uniform('\x11'));
    EXPECT_EQ(get(target).body, replaced.body);

    // Rewritten in place through another name of the same file, outside the folders served.
    fs::create_hard_link(thumbnail, home_.root() / "other-name.raw");
    // Opening with in | out does not truncate, so the same file keeps its identity while all 49152
    // bytes are overwritten.
    std::fstream(home_.root() / "other-name.raw", std::ios::in | std::ios::out | std::ios::binary) << uniform('\x22');
    EXPECT_EQ(get(target).body.substr(54), uniform('\x22'));
    fs::remove(home_.root() / "other-name.raw");

    // A link out of the Documents folder is refused even to a file whose image is kept.
    fs::create_hard_link(documents / "Photos/4/thumbnail.raw", home_.root() / "outside.raw");
    EXPECT_EQ(get("/Photos/4/thumbnail.raw").status, 200);
    fs::remove(thumbnail);
    // Photo 1's thumbnail becomes a link to a file whose image is already cached as photo 4's, yet
    // the answer must be 404.
    fs::create_symlink(home_.root() / "outside.raw", thumbnail);
    EXPECT_EQ(get(target).status, 404);
}

// No command of either server makes a link, but a restored backup or another program can. The
// lock is asked of the medium named, so its files must be that medium's own.
TEST_F(VKHTTPConnectionTest, ALinkPlantedInDocumentsNeverLeadsOutOfWhatTheRequestNames)
{
    auto ftpPort = servers->startFtpServer(0);
    ASSERT_TRUE(ftpPort);
    // The script asks the FTP server for the size and the contents of photo 4 and whether the
    // folder listing shows it, printing the three-digit codes and the listing result.
    const std::string ftpLook = "import ftplib\n"
                                "ftp = ftplib.FTP()\n"
                                "ftp.connect('127.0.0.1', "
        + std::to_string(*ftpPort) + R"(, timeout=10)
ftp.login('someone', 'anything')
replies = []
for command in ['SIZE /Photos/4.jpg', 'RETR /Photos/4.jpg']:
    try:
        replies.append(ftp.retrbinary(command, lambda data: None) if command.startswith('RETR') else ftp.sendcmd(command))
    except ftplib.error_perm as error:
        replies.append(str(error))
print(' '.join(reply[:3] for reply in replies), '4.jpg' in ftp.nlst('/Photos'))
)";
    SharedLibraryFixture::write(home_.root() / "ftp-look.py", ftpLook);
    // 213 and 226 are the FTP replies for a size given and a transfer completed; 550 is a refusal.
    const std::string ftpServed = "213 226 True\n";
    const std::string ftpRefused = "550 550 False\n";
    // Kept by the thumbnail cache, whose answer must not reach through a link either.
    EXPECT_EQ(get("/Photos/1/thumbnail.raw").status, 200);

    // Each case plants one link under Documents, lists the web requests to try with the status
    // each must get, and names the FTP outcome.
    struct Case {
        const char* link; // under Documents
        const char* target;
        std::vector<std::pair<const char*, int>> requests;
        // Binds to ftpServed or ftpRefused, which outlive the cases array.
        const std::string& ftp;
    };
    // A link on one file of photo 4 refuses only that file; a link on the whole folder refuses
    // both. FTP serves the original, so it follows the original's fate. Links inside the web
    // folder still resolve when they stay within it.
    const Case cases[] = {
        { "Photos/4/original.jpg", "../2/original.jpg",
            { { "/Photos/4/original.jpg", 404 }, { "/Photos/4/thumbnail.raw", 200 } }, ftpRefused },
        { "Photos/4", "2", { { "/Photos/4/original.jpg", 404 }, { "/Photos/4/thumbnail.raw", 404 } }, ftpRefused },
        { "Photos/4/original.jpg", "../../PhotoLibrary", { { "/Photos/4/original.jpg", 404 } }, ftpRefused },
        { "Photos/4/thumbnail.raw", "../2/thumbnail.raw",
            { { "/Photos/4/thumbnail.raw", 404 }, { "/Photos/4/original.jpg", 200 } }, ftpServed },
        { "Photos/4", "1", { { "/Photos/4/thumbnail.raw", 404 }, { "/Photos/4/original.jpg", 404 } }, ftpRefused },
        // The web folder's links keep working inside it, and lead nowhere else.
        { "WiFi/Images/again.png", "Download.png", { { "/WiFi/Images/again.png", 200 } }, ftpServed },
        { "WiFi/Images/locked.jpg", "../../Photos/2/original.jpg", { { "/WiFi/Images/locked.jpg", 404 } }, ftpServed },
    };
    const fs::path aside = home_.root() / "aside";
    for (const Case& testCase : cases) {
        const fs::path link = documents / testCase.link;
        // symlink_status does not follow links, so an existing entry is detected even when it is
        // itself a dangling link.
        const bool replaces = fs::exists(fs::symlink_status(link));
        if (replaces)
            fs::rename(link, aside);
        fs::create_symlink(testCase.target, link);
        const std::string named = std::string(testCase.link) + " -> " + testCase.target;
        for (const auto& [target, status] : testCase.requests)
            EXPECT_EQ(get(target).status, status) << named << ": " << target;
        EXPECT_EQ(run("timeout 20 /usr/bin/python3 " + (home_.root() / "ftp-look.py").string() + " 2>&1").output,
            testCase.ftp)
            << named;
        fs::remove(link);
        if (replaces)
            fs::rename(aside, link);
    }
    servers->stopFtpServer();
}

TEST_F(VKHTTPConnectionTest, StoresAnUploadUnderItsBaseNameWithExactlyItsBytes)
{
    // The payload is 2 MiB plus 5 bytes, with a line that looks like a multipart boundary placed
    // inside it; the file must still come through byte for byte.
    std::string content = SharedLibraryFixture::patterned(2 * 1024 * 1024 + 5, 9);
    content.replace(1000, 40, "\r\n--------------------------boundary\r\n");
    // The Windows-style path is cut to its base name.
    EXPECT_EQ(upload("C:\\Users\\me\\holiday.jpg", content), 200);
    // An empty Expect header stops curl from waiting for 100 Continue. The name is taken, so the
    // file is stored as holiday-2.jpg.
    EXPECT_EQ(upload("holiday.jpg", "second", "-H 'Expect:'"), 200);
    EXPECT_EQ(upload("empty.txt", ""), 200);
    // A form with no file name stores nothing but still answers 200, so only three notices are
    // counted.
    EXPECT_EQ(upload("", "no file chosen"), 200);
    EXPECT_EQ(uploadNotices, 3);
    std::map<std::string, std::string> expected {
        { "holiday.jpg", content },
        { "holiday-2.jpg", "second" },
        { "empty.txt", "" },
    };
    EXPECT_EQ(changes(), expected);
}

TEST_F(VKHTTPConnectionTest, RefusesUploadsThatWouldTouchTheLibrary)
{
    // Names are refused whatever their case when they name a library file or a top-level folder.
    // Hidden names, "..", control characters and bytes that are not UTF-8 are refused as well.
    const char* names[] = { "PhotoLibrary", "photolibrarybackup", "PhotoLibrary-journal", "bingSession.FILE", "Photos",
        "WiFi", "Recordings", ".hidden", "..", "a\tb",
        // Not UTF-8: a Latin-1 letter, and an overlong slash.
        "caf\xe9.jpg", "\xc0\xaf.txt" };
    for (const char* name : names)
        EXPECT_EQ(upload(name, "overwrite"), 403) << name;
    // A path-like name keeps only its last part, so this is stored as escape.txt inside Documents.
    EXPECT_EQ(upload("../../escape.txt", "x"), 200);
    EXPECT_EQ(changes(), (std::map<std::string, std::string> { { "escape.txt", "x" } }));

    struct Case {
        std::string body;
        int status;
    };
    // Each raw body is paired with the status it must get: no form is 404, a form cut short is
    // 400, a part head with no colon is 404.
    const Case bodies[] = {
        { "not a form at all", 404 },
        { "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"cut.txt\"\r\n\r\npartial", 400 },
        { "--b\r\nno colon here\r\n\r\n", 404 },
        // An empty body holds no form: the page is answered as for a GET.
        { "", 200 },
    };
    for (const Case& body : bodies) {
        auto client = exchangeAsync(port,
            "POST /photos HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.body.size())
                + "\r\n\r\n" + body.body,
            10, [](const std::string& wire) { return HTTPReply::complete(wire); });
        std::string wire = serveWhile(client).bytes;
        EXPECT_EQ(HTTPReply::parse(wire).status, body.status) << body.body;
    }
    auto elsewhere = exchangeAsync(port,
        "POST /notes.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 70\r\n\r\n--b\r\nContent-Disposition: "
        "form-data; "
        "filename=\"new.txt\"\r\n\r\nx\r\n--b--\r\n",
        10, [](const std::string& wire) { return HTTPReply::complete(wire); });
    std::string wire = serveWhile(elsewhere).bytes;
    // A POST anywhere but the upload page is refused with 405, and nothing is stored.
    EXPECT_EQ(HTTPReply::parse(wire).status, 405);
    EXPECT_EQ(changes(), (std::map<std::string, std::string> { { "escape.txt", "x" } }));
    EXPECT_EQ(uploadNotices, 1);
}

TEST_F(VKHTTPConnectionTest, DroppedAndIdleClientsAreLetGo)
{
    clients::HTTPServer::Limits quick;
    // An idle limit of 0.3 makes the slow and half-sent clients below time out quickly.
    quick.idleTimeout = 0.3;
    restart(quick);
    // The first client requests a video, reads a little and closes with a reset while the reply is
    // still being sent. The second never finishes its head and must be closed within 3 seconds.
    // The third declares 100000 bytes, sends a few and stops.
    std::string script = R"(
import socket, struct, time
PORT = )"
        + std::to_string(port) + R"(
gone = socket.socket()
gone.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
gone.connect(('127.0.0.1', PORT))
gone.sendall(b'GET /Videos/3/original.mov HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
gone.recv(100)
gone.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
gone.close()
slow = socket.create_connection(('127.0.0.1', PORT), timeout=5)
slow.sendall(b'GET /photos HTTP/1.1\r\nHost')
start = time.time()
print(slow.recv(100) == b'', time.time() - start < 3)
half = socket.create_connection(('127.0.0.1', PORT), timeout=5)
half.sendall(b'POST /photos HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n--b\r\nContent-Disposition: form-data; name="f"; filename="half.bin"\r\n\r\nsome')
print(half.recv(100) == b'')
)";
    SharedLibraryFixture::write(home_.root() / "hostile.py", script);
    CommandResult result = run("timeout 30 /usr/bin/python3 " + (home_.root() / "hostile.py").string() + " 2>&1");
    EXPECT_EQ(result.output, "True True\nTrue\n");
    // The half-received upload goes with its connection, which is let go a turn after it closed.
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return changes().empty(); }, 5));
}

TEST_F(VKHTTPConnectionTest, ABrowserShowsThePhotosPageWithEverythingItAsksFor)
{
    HTTPReply page = get("/photos");
    std::regex reference("(src|href)=\"([^\"]+)\"");
    int references = 0;
    for (std::sregex_iterator it(page.body.begin(), page.body.end(), reference), end; it != end; ++it) {
        std::string target = (*it)[2];
        // Targets that begin with http are absolute links, which are not fetched.
        if (target.rfind("http", 0) == 0)
            continue;
        ++references;
        EXPECT_EQ(get("/" + target).status, 200) << target;
    }
    // The page refers to 17 local resources, and each must be served.
    EXPECT_EQ(references, 17);

    fs::path shot = home_.root() / "photos.png";
    // A 1000 × 700 screenshot with more than 50 distinct colours shows the page rendered with its
    // styles and images, not a blank or error page.
    CommandResult browser = run(
        "timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync --hide-scrollbars "
        "--user-data-dir="
        + (home_.root() / "chromium").string() + " --window-size=1000,700 --screenshot=" + shot.string() + " " + url
        + "/photos >/dev/null 2>&1; /usr/bin/python3 -c \"from PIL import Image; import sys; i = "
          "Image.open(sys.argv[1]).convert('RGB'); "
          "print(i.size, len(set(i.getdata())) > 50)\" "
        + shot.string());
    EXPECT_EQ(browser.output, "(1000, 700) True\n");
    // Setting PELMO_KEEP_SCREENSHOT copies the screenshot to that path for inspection.
    if (const char* keep = std::getenv("PELMO_KEEP_SCREENSHOT"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
}

TEST_F(VKHTTPConnectionTest, OnlyThisMachineIsAnsweredAndOnlyItsOwnPagesUpload)
{
    auto photo = exchangeAsync(port, "GET /Photos/1/original.jpg HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 10,
        [](const std::string& wire) { return HTTPReply::complete(wire); });
    std::string wire = serveWhile(photo).bytes;
    // A Host other than this machine gets 421 before any file is read.
    EXPECT_EQ(HTTPReply::parse(wire).status, 421);

    struct Case {
        std::string extra;
        int status;
    };
    // With no Origin or Referer, or with ones that match the server's own URL, the upload is
    // taken. Any other Origin, including null or another port, is refused, and a foreign Origin
    // wins over a matching Referer.
    const Case cases[] = {
        { "", 200 },
        { "-H 'Origin: " + url + "'", 200 },
        { "-H 'Referer: " + url + "/photos'", 200 },
        { "-H 'Origin: http://attacker.example'", 403 },
        { "-H 'Origin: null'", 403 },
        { "-H 'Origin: http://127.0.0.1:1'", 403 },
        { "-H 'Referer: http://attacker.example/page.html'", 403 },
        { "-H 'Origin: http://attacker.example' -H 'Referer: " + url + "/photos'", 403 },
        { "-H 'Host: attacker.example'", 421 },
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(upload("page.txt", "from a page", testCase.extra), testCase.status) << testCase.extra;
    // The three accepted uploads share a name, so they are stored as page.txt, page-2.txt and
    // page-3.txt.
    EXPECT_EQ(changes(),
        (std::map<std::string, std::string> {
            { "page.txt", "from a page" }, { "page-2.txt", "from a page" }, { "page-3.txt", "from a page" } }));
}

TEST_F(VKHTTPConnectionTest, UploadsSideBySideNeverTakeTheReserve)
{
    // The disk has room for the reserve and one upload of 600 kB, not two.
    auto space = std::make_shared<VKUploadSpace>(
        [](const fs::path&) { return std::optional<std::uint64_t>(VKUploadSpace::freeSpaceReserve + 1000 * 1000); });
    servers->setUploadSpace(space);
    restart();
    std::string first = form("first.bin", std::string(600 * 1000, 'a'));
    std::string last = form("third.bin", std::string(600 * 1000, 'c'));
    // The first upload gets 100 Continue and holds its claim. A second asking to continue gets
    // 507, and a third that sends its body unasked gets 507 after it. The first then finishes with
    // 200, and only after that does the last upload fit.
    std::string script = "PORT = " + std::to_string(port) + R"(
import socket, sys
def status(upload):
    line = b'\r\n'
    while line == b'\r\n':
        line = upload[1].readline()
    return line.split(b' ', 1)[1].decode().strip()
def open_upload(head):
    client = socket.create_connection(('127.0.0.1', PORT), timeout=10)
    client.sendall(head.encode())
    return client, client.makefile('rb')
first = open_upload(sys.argv[1] + 'Expect: 100-continue\r\n\r\n')
print(status(first))
print(status(open_upload(sys.argv[1] + 'Expect: 100-continue\r\n\r\n')))
# A browser sends its body without waiting: the refusal comes after it, not as a reset.
second = open_upload(sys.argv[1] + '\r\n')
second[0].sendall(open(sys.argv[2], 'rb').read())
print(status(second))
first[0].sendall(open(sys.argv[2], 'rb').read())
print(status(first))
last = open_upload(sys.argv[1] + '\r\n')
last[0].sendall(open(sys.argv[3], 'rb').read())
print(status(last))
)";
    std::string head = postHead(first.size());
    // Drops the head's closing CRLF so the script can add an Expect header before ending the head
    // itself.
    head.resize(head.size() - 2);
    SharedLibraryFixture::write(home_.root() / "first.form", first);
    SharedLibraryFixture::write(home_.root() / "last.form", last);
    SharedLibraryFixture::write(home_.root() / "reserve.py", script);
    CommandResult result = run("timeout 30 /usr/bin/python3 " + (home_.root() / "reserve.py").string() + " '" + head
        + "' " + (home_.root() / "first.form").string() + " " + (home_.root() / "last.form").string() + " 2>&1");
    EXPECT_EQ(result.output, "100 Continue\n507 Insufficient Storage\n507 Insufficient Storage\n200 OK\n200 OK\n");
    // Every claim on the upload space must be released once the uploads finish or are refused.
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return space->claimed() == 0; }));
    auto stored = changes();
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored["first.bin"], std::string(600 * 1000, 'a'));
    EXPECT_EQ(stored["third.bin"], std::string(600 * 1000, 'c'));
}

TEST_F(VKHTTPConnectionTest, AnUploadMustKeepComingAtTheLeastRate)
{
    platform::VirtualClock clock;
    restart();
    // 80 KiB over 40 s, 2 KiB a second, is slow but steady; 512 bytes a second is too slow.
    std::string steadyBody = form("steady.bin", std::string(80 * 1024, 's'));
    std::string slowBody = form("slow.bin", std::string(80 * 1024, 'w'));
    LoopbackPeer steady("127.0.0.1", port);
    LoopbackPeer slow("127.0.0.1", port);
    steady.send(postHead(steadyBody.size()));
    slow.send(postHead(slowBody.size()));
    // The loop runs until the whole steady body is sent, about 41 steps, by which time the slow
    // peer has sent only about a quarter of its body.
    for (std::size_t second = 0; second * 2048 < steadyBody.size(); ++second) {
        steady.send(steadyBody.substr(second * 2048, 2048));
        // Draining the slow peer each step keeps its eventual 408 reply from being lost.
        slow.received();
        slow.send(slowBody.substr(second * 512, 512));
        platform::RunLoop::main().runFor(1);
    }
    EXPECT_TRUE(pelmo::test::runMainUntil([&] { return HTTPReply::complete(steady.received()); }));
    EXPECT_EQ(steady.received().substr(0, 12), "HTTP/1.1 200");
    EXPECT_EQ(slow.received().substr(0, 12), "HTTP/1.1 408");
    EXPECT_EQ(changes(), (std::map<std::string, std::string> { { "steady.bin", std::string(80 * 1024, 's') } }));
}

TEST(VKHTTPConnectionRotation, TurnsOrientationCodesIntoDegrees)
{
    // Orientation 1 turns by 180 degrees, 2 by 270 and 3 by 90; 0 and any value outside 1 to 3,
    // such as 4 or -1, give 0.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 180 }, { 2, 270 }, { 3, 90 }, { 4, 0 }, { -1, 0 } };
    for (auto [orientation, degrees] : cases)
        EXPECT_EQ(VKHTTPConnection::rotationAngleForOrientation(orientation), degrees) << orientation;
}
