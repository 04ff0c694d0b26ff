/*
 * Runs a real FtpServer on a system-chosen loopback port over the virtual tree that
 * SharedLibraryFixture lays out in a test home. It drives the server with Python's ftplib,
 * raw-socket Python scripts, curl, lftp and the in-process Session, which reads one reply line at
 * a time by turning the main loop. SetUp snapshots the documents before the server starts and
 * counts open descriptors once it runs. TearDown waits for every session to end, then requires
 * both to match again. So each case must restore any file it changes and leave a server running.
 */
#include "Classes/Share/FTPTransfer/FtpServer.h"

#include "Support/ChildProcess.h"
#include "Support/ServeUntil.h"
#include "Support/SharedLibraryFixture.h"
#include "Support/TestHome.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/LoopbackPeer.h"
#include "Support/MainLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A control connection that the test drives from the main thread, a reply line at a time.
struct Session {
    Session(const std::string& from, std::uint16_t port)
        : peer(from, port)
    {
    }

    // Whether a reply line has come that has not been read; never waits.
    bool hasReply() { return peer.received().find("\r\n", taken) != std::string::npos; }
    // The next reply line, once it has come; "" when the server closed first.
    std::string reply()
    {
        // Turns the main loop until a whole line is buffered or the server has closed. The loop's
        // own result is ignored; hasReply() decides what is returned.
        pelmo::test::runMainUntil([&] { return hasReply() || peer.closedByServer(); });
        if (!hasReply())
            return "";
        const std::string& wire = peer.received();
        // taken moves past the CRLF so the next call starts at the following line. With "220 x"
        // CRLF "200 y" CRLF received and taken 0, the line is "220 x" and taken becomes 7.
        const std::size_t end = wire.find("\r\n", taken);
        std::string line = wire.substr(taken, end - taken);
        taken = end + 2;
        return line;
    }
    std::string command(const std::string& line)
    {
        peer.send(line + "\r\n");
        return reply();
    }
    // Asks for the video, opens the data connection from `from`, and takes its first byte: the
    // file goes from a thread of its own, which may take a while to start on a busy machine while
    // the virtual time stands still.
    LoopbackPeer startDownload(const std::string& from)
    {
        const std::string passive = command("EPSV");
        // The EPSV reply carries the port between "|||" and a closing "|"; stoi reads the digits
        // and stops at that bar.
        LoopbackPeer data(from, static_cast<std::uint16_t>(std::stoi(passive.substr(passive.find("|||") + 3))));
        EXPECT_EQ(command("RETR /Videos/3.mov"), "150 Opening BINARY mode data connection for '/Videos/3.mov'.");
        // One byte arriving shows the sending thread has begun, so the transfer is under way
        // before the caller moves time on.
        EXPECT_TRUE(pelmo::test::runMainUntil([&] { return data.take(1) == 1; }));
        // The data peer is handed back so the caller keeps the data connection open for as long as
        // it holds it.
        return data;
    }

    LoopbackPeer peer;
    // Offset in peer.received() of the first byte not yet returned as a reply line.
    std::size_t taken = 0;
};

// The first line the server sends on every control connection it admits.
const std::string greeting = "220 OsslyFTP server ready.";

class FtpServerTest : public HomeTest {
protected:
    void SetUp() override
    {
        documents = home_.documents();
        // The fixture is shared with the server, which serves its media. The photo and video bytes
        // are kept for comparing downloads.
        auto library = std::make_shared<SharedLibraryFixture>(documents);
        photo = library->photo;
        video = library->video;
        this->library = library;
        // Taken before any server runs, so TearDown can show that no request changed a file.
        before = SharedLibraryFixture::snapshot(documents);
        start({});
        // Counted with the server running, so its own listening socket is part of the baseline
        // TearDown expects.
        descriptors = SharedLibraryFixture::openDescriptors();
    }

    void start(const FtpServer::Limits& limits)
    {
        // The old server is released before the new one is built, so only one runs at a time.
        server.reset();
        // Port 0 asks for a free port. The last argument is the host name the server names in its
        // 221 goodbye, as the QUIT expectations show.
        server = FtpServer::initWithPortWithDirNotifyObject(
            context, 0, documents, notified, library, limits, "localhost");
        ASSERT_TRUE(server);
        port = std::to_string(server->portNumber());
    }

    void TearDown() override
    {
        // Nothing to check when SetUp failed before a server existed.
        if (!server)
            return;
        // Sessions hold descriptors, so all must have ended before the count is compared.
        EXPECT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == 0; }, 10));
        // Sessions and their data sockets are let go on the turn after they close.
        EXPECT_TRUE(
            pelmo::test::runMainUntil([&] { return SharedLibraryFixture::openDescriptors() == descriptors; }, 5))
            << SharedLibraryFixture::openDescriptors() << " open, " << descriptors << " before";
        EXPECT_EQ(SharedLibraryFixture::snapshot(documents), before);
    }

    // Runs a Python script that has PORT set to the server's port and session(address) to open a
    // control connection from a loopback address, and gives what it printed.
    std::string script(const std::string& name, const std::string& body)
    {
        // session() binds the client end to a chosen loopback address before connecting. That lets
        // one script appear as several client addresses, which the per-address limits tell apart.
        std::ofstream(home_.root() / name) << "import select, socket, time\nPORT = " + port
                + "\n"
                  "def session(address):\n"
                  "    s = socket.socket()\n"
                  "    s.bind((address, 0))\n"
                  "    s.settimeout(10)\n"
                  "    s.connect(('127.0.0.1', PORT))\n"
                  "    return s, s.makefile('rb')\n"
                + body;
        // The shell timeout bounds a hung script, and stderr is merged so a Python traceback shows
        // up in the compared output.
        return run("timeout 60 /usr/bin/python3 " + (home_.root() / name).string() + " 2>&1").output;
    }

    CommandResult run(const std::string& command)
    {
        // runCommandAsync starts the client without blocking, so the server, which runs on the
        // main loop's context, can still answer it while serveWhile waits.
        auto client = runCommandAsync(command);
        return serveWhile(client, 60);
    }

    // Runs Python with ftplib connected as `ftp` (logged in) and prints what the script prints.
    std::string python(const std::string& body)
    {
        // Logs in with arbitrary credentials. The exit-status check fails the case if the server
        // refuses them or the script raises.
        std::string script = "import ftplib, io, sys\n"
                             "ftp = ftplib.FTP()\n"
                             "ftp.connect('127.0.0.1', "
            + port
            + ", timeout=10)\n"
              "ftp.login('someone', 'anything')\n"
            + body + "\nftp.quit()\n";
        std::ofstream(home_.root() / "client.py") << script;
        CommandResult result = run("timeout 30 /usr/bin/python3 " + (home_.root() / "client.py").string() + " 2>&1");
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        return result.output;
    }

    // Counts the file-list change notices the server passes on.
    struct CountingNotifyObject : FtpNotifyObject {
        void didReceiveFileListChanged() override { ++count; }
        int count = 0;
    };

    asio::io_context& context = platform::RunLoop::main().context();
    std::shared_ptr<SharedLibraryFixture> library;
    std::shared_ptr<CountingNotifyObject> notified = std::make_shared<CountingNotifyObject>();
    std::shared_ptr<FtpServer> server;
    fs::path documents;
    std::string photo;
    std::string video;
    std::string port;
    std::map<std::string, std::string> before;
    std::size_t descriptors = 0;
};

}

TEST_F(FtpServerTest, BrowsesTheVirtualTreeWithPythonsClient)
{
    // The root lists only the media folders, Photos lists its media by public name, and NLST '-a'
    // answers as if given no argument. Moving above the root, into a medium's folder, into an
    // unknown folder or through '/..' is each refused with the same 550.
    std::string output = python(R"(
print(ftp.pwd())
print(ftp.nlst())
print(ftp.cwd('Photos'))
print(ftp.pwd())
print(ftp.nlst())
lines = []
ftp.retrlines('LIST', lines.append)
line = [l for l in lines if l.endswith(' 1.jpg')][0].split()
print(len(lines), line[0], line[4], line[-1])
print(ftp.size('1.jpg'))
print(ftp.sendcmd('CDUP'))
print(ftp.pwd())
ftp.cwd('/Videos')
print(ftp.nlst(), ftp.nlst('../Photos'), ftp.nlst('-a'))
try:
    ftp.nlst('Recordings')
except ftplib.error_perm as error:
    print(error)
for bad in ['..', '/Photos/1', 'Recordings', '/../Photos']:
    try:
        ftp.cwd('/')
        ftp.sendcmd('CWD ' + bad)
        print('entered', bad)
    except ftplib.error_perm as error:
        print(error)
)");
    // In the LIST line for 1.jpg, field 4 is the size. The first number printed is the line count,
    // 2 for the two photos.
    EXPECT_EQ(output,
        "/\n"
        "['Photos', 'Videos']\n"
        "250 OK. Current directory is /Photos/\n"
        "/Photos/\n"
        "['4.jpg', '1.jpg']\n"
        "2 -rw-r--r-- "
            + std::to_string(photo.size()) + " 1.jpg\n" + std::to_string(photo.size())
            + "\n"
              "250 CDUP command successful.\n"
              "/\n"
              "['3.mov'] ['4.jpg', '1.jpg'] ['3.mov']\n"
              "550 Recordings No such file or directory.\n"
              "550 CWD failed.\n550 CWD failed.\n550 CWD failed.\n550 CWD failed.\n");
}

TEST_F(FtpServerTest, DownloadsByteExactInPassiveAndActiveModeAndRefusesLockedMedia)
{
    // Each RETR is hashed in the script, first in passive then in active mode. The six refused
    // names are a missing medium, a number with a leading zero, a photo name under Videos, a path
    // above the root, a stored file's real path and a known medium with the wrong extension.
    std::string output = python(R"(
import hashlib
for passive in [True, False]:
    ftp.set_pasv(passive)
    data = io.BytesIO()
    print(ftp.retrbinary('RETR /Photos/1.jpg', data.write))
    print(hashlib.md5(data.getvalue()).hexdigest())
ftp.cwd('Videos')
data = io.BytesIO()
ftp.retrbinary('RETR 3.mov', data.write)
print(hashlib.md5(data.getvalue()).hexdigest())
for name in ['/Photos/2.jpg', '/Photos/01.jpg', '/Videos/1.jpg', '../PhotoLibrary', '/Photos/1/original.jpg', '3.jpg']:
    try:
        ftp.retrbinary('RETR ' + name, data.write)
        print('sent', name)
    except ftplib.error_perm as error:
        print(error)
)");
    // Hashes the expected bytes with md5sum. cut keeps the 32 hex digits plus the line's newline,
    // matching what the script's print gives.
    auto md5 = [&](const std::string& bytes) {
        std::ofstream(home_.root() / "expected", std::ios::binary) << bytes;
        return run("md5sum " + (home_.root() / "expected").string() + " | cut -c1-32").output;
    };
    EXPECT_EQ(output,
        "226 Transfer complete.\n" + md5(photo) + "226 Transfer complete.\n" + md5(photo) + md5(video)
            + "550 /Photos/2.jpg No such file or directory.\n"
              "550 /Photos/01.jpg No such file or directory.\n"
              "550 /Videos/1.jpg No such file or directory.\n"
              "550 ../PhotoLibrary No such file or directory.\n"
              "550 /Photos/1/original.jpg No such file or directory.\n"
              "550 3.jpg No such file or directory.\n");
}

TEST_F(FtpServerTest, CurlAndLftpListAndFetch)
{
    fs::path fetched = home_.root() / "fetched.jpg";
    std::string url = "ftp://127.0.0.1:" + port;
    // curl fetches one file whole. -l asks for a name-only list, -P - for active mode, and -I for
    // headers whose Content-Length must equal the video's size.
    EXPECT_EQ(run("timeout 20 curl -s -o " + fetched.string() + " " + url + "/Photos/1.jpg").exitStatus, 0);
    std::ifstream in(fetched, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), photo);
    EXPECT_EQ(run("timeout 20 curl -s -l " + url + "/Photos/").output, "4.jpg\n1.jpg\n");
    EXPECT_EQ(run("timeout 20 curl -s -P - -l " + url + "/").output, "Photos\nVideos\n");
    EXPECT_EQ(run("timeout 20 curl -s -I " + url + "/Videos/3.mov | grep -i length").output,
        "Content-Length: " + std::to_string(video.size()) + "\r\n");

    fs::path lftpCopy = home_.root() / "lftp.mov";
    // lftp gives up after one retry and exits on the first failing command, so a failure shows in
    // the output rather than as a hang.
    CommandResult lftp = run("timeout 30 lftp -e 'set net:max-retries 1; set net:timeout 5; set cmd:fail-exit yes; "
                             "cd Videos; cls -1; get 3.mov -o "
        + lftpCopy.string() + "; bye' -u anonymous,x " + url + " 2>&1");
    EXPECT_EQ(lftp.output, "3.mov\n");
    EXPECT_EQ(fs::file_size(lftpCopy), video.size());
}

TEST_F(FtpServerTest, HostileInputChangesNothingAndEveryFailureIsAnswered)
{
    // One control session checks these in turn: pipelined commands answered in order; a command
    // split over two sends and ended by a bare LF; an undecodable line and an empty line that draw
    // no reply, since the single reply read is the 425 for lowercase list; commands without
    // arguments or with malformed arguments refused; a new EPSV closing the previous passive port;
    // a data connection from another address dropped; a reset download answered 426; an over-long
    // line answered and closed.
    std::string script = R"(
import socket, struct, time
PORT = )"
        + port + R"(
def session():
    s = socket.create_connection(('127.0.0.1', PORT), timeout=5)
    f = s.makefile('rb')
    f.readline()
    return s, f
def replies(s, f, data, count=1):
    s.sendall(data)
    return [f.readline().decode(errors='replace').rstrip('\r\n') for _ in range(count)]
def passive_port(s, f):
    reply = replies(s, f, b'EPSV\r\n')[0]
    return int(reply.split('|')[3])

s, f = session()
print(replies(s, f, b'NOOP\r\nSYST\r\nPWD\r\n', 3))
s.sendall(b'NO'); time.sleep(0.05); s.sendall(b'OP\n')
print(f.readline().decode().rstrip())
print(replies(s, f, b'\xff\xfe\r\n\r\nlist\r\n'))
for line in [b'USER', b'CWD', b'RETR', b'SIZE', b'TYPE', b'PORT', b'EPRT', b'DELE', b'PORT 1,2,3', b'PORT 1,2,3,4,300,1',
             b'EPRT |1|1.2.3.4|0|', b'LPRT 6,16,1,2', b'DELE /Photos/1.jpg', b'MKD new', b'RNFR /Photos/1.jpg', b'RNTO x',
             b'STOR /Photos/1.jpg', b'MLST /', b'XyZ', b'SIZE ../PhotoLibrary', b'RETR /Photos/2.jpg', b'RETR /Photos',
             b'PORT 127,0,0,1,0,21', b'EPRT |1|127.0.0.1|1023|', b'LPRT 6,16,' + b'0,' * 16 + b'2,0,80',
             b'USER a\rb', b'CWD /Photos\x01', b'X\x7fY', b'\xff\xf4\xff\xf2NOOP']:
    print(replies(s, f, line + b'\r\n')[0])

first = passive_port(s, f)
second = passive_port(s, f)
try:
    socket.create_connection(('127.0.0.1', first), timeout=2).close()
    print('first still open')
except OSError:
    print('first closed')
print(1024 <= first <= 65535 and 1024 <= second <= 65535)
stranger = socket.socket()
stranger.bind(('127.0.0.2', 0))
stranger.connect(('127.0.0.1', second))
stranger.settimeout(2)
print('stranger dropped', stranger.recv(10) == b'')
data = socket.create_connection(('127.0.0.1', second), timeout=5)
print(replies(s, f, b'NLST\r\n')[0])
print(data.makefile('rb').read())
print(f.readline().decode().rstrip())

passive = passive_port(s, f)
data = socket.socket()
data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
data.connect(('127.0.0.1', passive))
print(replies(s, f, b'RETR /Videos/3.mov\r\n')[0])
data.recv(1000)
data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
data.close()
print(f.readline().decode().rstrip())
print(replies(s, f, b'RETR /Photos/1.jpg\r\n')[0])

try:
    s.sendall(b'NOOP ' + b'x' * (1024 * 1024) + b'\r\n')
except (ConnectionResetError, BrokenPipeError):
    pass  # the server answered and closed before taking the whole line; its answer is still queued here
print(f.readline().decode().rstrip())
try:
    print(f.read() == b'')
except ConnectionResetError:
    print(True)  # closed with our unread bytes still queued

# Commands sent without reading a reply: the session stops taking them once its replies back up.
flood = socket.socket()
flood.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
flood.connect(('127.0.0.1', PORT))
flood.settimeout(2)
sent = 0
try:
    while sent < 64 * 1024 * 1024:
        sent += flood.send(b'X' * 4000 + b'\r\n')
except socket.timeout:
    pass
print('flood held back', sent < 32 * 1024 * 1024)
flood.close()

gone, _ = session()
gone.sendall(b'EPSV\r\n')
gone.close()
s, f = session()
print(replies(s, f, b'QUIT\r\n', 2))
print(f.read() == b'')
)";
    // The session closed straight after EPSV leaves a passive port for the server to let go, which
    // TearDown's descriptor count then checks.
    std::ofstream(home_.root() / "hostile.py") << script;
    CommandResult result = run("timeout 60 /usr/bin/python3 " + (home_.root() / "hostile.py").string() + " 2>&1");
    // Twelve 501s answer the empty and malformed argument lines. Then come the refusals of the
    // write commands and bad paths, then 504 for the three active-mode targets on low ports, then
    // 501 for the lines holding control characters.
    EXPECT_EQ(result.output,
        "['200 NOOP command successful.', '215 UNIX Type: L8 Version: ossvane 20080912', '257 \"/\" is the current "
        "directory.']\n"
        "200 NOOP command successful.\n"
        "[\"425 Can't open data connection.\"]\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "550 DELE command unsuccessful. /Photos/1.jpg can't be deleted\n"
        "550 new: Permission denied.\n"
        "550 RNFR command failed.\n"
        "550 RNTO command failed.\n"
        "553 Requested action not taken.\n"
        "502 Command not implemented.\n"
        "500 'XyZ': command not understood.\n"
        "550 ../PhotoLibrary No such file or directory.\n"
        "550 /Photos/2.jpg No such file or directory.\n"
        "550 /Photos: Not a plain file.\n"
        "504 Command not implemented for that parameter.\n"
        "504 Command not implemented for that parameter.\n"
        "504 Command not implemented for that parameter.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "501 Syntax error in parameters or arguments.\n"
        "200 NOOP command successful.\n"
        "first closed\n"
        "True\n"
        "stranger dropped True\n"
        "150 Opening ASCII mode data connection for '/bin/ls'.\n"
        "b'Photos\\r\\nVideos\\r\\n'\n"
        "226 Transfer complete.\n"
        "150 Opening BINARY mode data connection for '/Videos/3.mov'.\n"
        "426 Connection closed; transfer aborted.\n"
        "425 Can't open data connection.\n"
        "500 Command line too long.\n"
        "True\n"
        "flood held back True\n"
        "['221- Data traffic for this session was 0 bytes in 0 files', "
        "'221 Thank you for using the FTP service on localhost.']\n"
        "True\n");
}

// Idle sessions may give way at once here, and commands under way stay so for as long as the test
// takes.
TEST_F(FtpServerTest, AnAddressAtItsShareTakesThePlaceOfItsOwnIdleSessionOrIsTurnedAway)
{
    FtpServer::Limits limits;
    limits.idleGrace = 0;
    limits.lineGrace = 600;
    limits.stall.window = 600;
    start(limits);
    std::string output = script("share.py", R"(
crowd = []
for _ in range(6):
    s, f = session('127.0.0.1')
    print(f.readline().decode().rstrip())
    crowd.append((s, f))
for s, f in crowd[:2]:
    print(f.readline().decode().rstrip(), f.read() == b'')
# Every session of the address busy with a command under way: the next one has no place.
for s, f in crowd[2:]:
    s.sendall(b'NOO')
s, f = session('127.0.0.1')
print(f.readline().decode().rstrip())
for s, f in crowd[2:]:
    s.sendall(b'P\r\n')
    print(f.readline().decode().rstrip())
s, f = session('127.0.0.2')
print(f.readline().decode().rstrip())
)");
    const std::string ready = "220 OsslyFTP server ready.\n";
    const std::string noop = "200 NOOP command successful.\n";
    const std::string gaveWay = "421 Closing this idle session to make room for another. True\n";
    EXPECT_EQ(output,
        ready + ready + ready + ready + ready + ready + gaveWay + gaveWay
            + "421 Too many connections from your address.\n" + noop + noop + noop + noop + ready);
}

// The idle sessions answered a command a moment ago, all but one: that one gives way to a
// newcomer once it has been idle for its grace, and its client is told so. A command line under
// way and a download that moves at a client's pace keep their sessions.
TEST_F(FtpServerTest, WhenFullTheLongestIdleSessionGivesWayAfterItsGraceAndABusyOneNever)
{
    // Under the virtual clock, graces elapse only as runFor moves time on.
    platform::VirtualClock clock;
    FtpServer::Limits patient;
    patient.lineGrace = 600;
    start(patient);
    const auto ftpPort = server->portNumber();
    fs::path movie = documents / "Videos/3/original.mov";
    // Far more than the sockets' buffers hold, so that the download is still under way.
    fs::resize_file(movie, 1024 * 1024 * 1024);
    // A half-sent NOO keeps this session busy, with 600 seconds of line grace to complete it.
    Session partial("127.0.0.2", ftpPort);
    EXPECT_EQ(partial.reply(), greeting);
    partial.peer.send("NOO");
    Session download("127.0.0.3", ftpPort);
    EXPECT_EQ(download.reply(), greeting);
    // Started before the idle sessions so it is already under way; its client then reads at its
    // own pace below.
    LoopbackPeer data = download.startDownload("127.0.0.3");
    std::vector<Session> idle;
    for (int n = 0; n < 30; ++n) {
        idle.emplace_back("127.0.0." + std::to_string(4 + n / 4), ftpPort);
        EXPECT_EQ(idle.back().reply(), greeting);
    }
    // Half a second passes, then every idle session but number 5 answers a command, leaving number
    // 5 the longest idle.
    platform::RunLoop::main().runFor(0.5);
    for (int n = 0; n < 30; ++n) {
        if (n != 5)
            EXPECT_EQ(idle[n].command("NOOP"), "200 NOOP command successful.");
    }
    Session newcomer("127.0.0.20", ftpPort);
    std::size_t downloaded = 0;
    // Up to four steps of 0.25 seconds, each reading up to 256 KiB so the download keeps moving,
    // until the newcomer is greeted.
    for (int step = 0; step < 4 && !newcomer.hasReply(); ++step) {
        downloaded += data.take(256 * 1024);
        platform::RunLoop::main().runFor(0.25);
    }
    EXPECT_EQ(newcomer.reply(), greeting);
    // Only number 5 is told it gave way; the others still answer below.
    EXPECT_EQ(idle[5].reply(), "421 Closing this idle session to make room for another.");
    for (int n = 0; n < 30; ++n) {
        if (n != 5)
            EXPECT_EQ(idle[n].command("NOOP"), "200 NOOP command successful.");
    }
    // Sending the rest of the line completes the NOOP the session held, showing the half line kept
    // its place.
    EXPECT_EQ(partial.command("P"), "200 NOOP command successful.");
    downloaded += data.take(256 * 1024);
    EXPECT_GT(downloaded, 0u);
    EXPECT_FALSE(data.closedByServer());
    // The download's data connection stays open and its control connection has said nothing, so it
    // kept its session.
    EXPECT_FALSE(download.hasReply());
    // Restores the movie's bytes so TearDown's snapshot matches.
    SharedLibraryFixture::write(movie, library->video);
}

// Downloads far larger than the sockets' buffers: one session never opens its data connection,
// one reads a byte a second, one takes 256 KiB a second (a slow WiFi link). Two newcomers come
// while all three are under way: the two that move almost nothing give way to them, with replies
// that say so, and the third keeps its place.
TEST_F(FtpServerTest, SessionsThatMoveAlmostNothingGiveWayToNewcomersAndADownloadAtAClientsPaceNever)
{
    platform::VirtualClock clock;
    FtpServer::Limits limits;
    // Three sessions fill the server, so each newcomer needs one of them to give way.
    limits.maxSessions = 3;
    // The first newcomer, idle once greeted, keeps its place from the second.
    limits.idleGrace = 600;
    start(limits);
    const auto ftpPort = server->portNumber();
    fs::path movie = documents / "Videos/3/original.mov";
    fs::resize_file(movie, 1024 * 1024 * 1024);
    Session neverConnects("127.0.0.2", ftpPort);
    Session byteASecond("127.0.0.3", ftpPort);
    Session steady("127.0.0.4", ftpPort);
    for (auto* session : { &neverConnects, &byteASecond, &steady })
        EXPECT_EQ(session->reply(), greeting);
    // Only reply codes are checked, since the texts carry a port and a path. This session never
    // opens the data connection it asked for.
    EXPECT_EQ(neverConnects.command("EPSV").substr(0, 4), "229 ");
    EXPECT_EQ(neverConnects.command("RETR /Videos/3.mov").substr(0, 4), "150 ");
    LoopbackPeer slowData = byteASecond.startDownload("127.0.0.3");
    LoopbackPeer steadyData = steady.startDownload("127.0.0.4");
    // A virtual second passes with all three transfers under way before the newcomers come.
    platform::RunLoop::main().runFor(1);
    std::vector<Session> newcomers;
    for (const char* from : { "127.0.0.8", "127.0.0.9" })
        newcomers.emplace_back(from, ftpPort);
    auto greeted = [&] {
        return std::all_of(newcomers.begin(), newcomers.end(), [](Session& newcomer) { return newcomer.hasReply(); });
    };
    std::size_t steadyTook = 0;
    // Each virtual second the slow client takes one byte and the steady one up to 256 KiB. This
    // goes on for at most ten seconds, or until both newcomers are greeted.
    for (int second = 0; second < 10 && !greeted(); ++second) {
        slowData.take(1);
        steadyTook += steadyData.take(256 * 1024);
        platform::RunLoop::main().runFor(1);
    }
    for (auto& newcomer : newcomers)
        EXPECT_EQ(newcomer.reply(), greeting);
    const std::string gaveWay
        = "421 Closing this session, which has moved almost nothing for a while, to make room for another.";
    // Each session that gave way first has its transfer ended with 426, then its control
    // connection closed with 421.
    for (auto* session : { &neverConnects, &byteASecond }) {
        EXPECT_EQ(session->reply(), "426 Connection closed; transfer aborted.");
        EXPECT_EQ(session->reply(), gaveWay);
    }
    // More than 256 KiB taken means the steady client read through more than one second of the
    // wait and still kept its place.
    EXPECT_GT(steadyTook, 256u * 1024);
    steadyData.take(256 * 1024);
    EXPECT_FALSE(steadyData.closedByServer());
    EXPECT_FALSE(steady.hasReply());
    SharedLibraryFixture::write(movie, library->video);
}

// Downloads whose clients read nothing, each sent by a thread of its own blocked on the client:
// every newcomer takes the place of the one stalled longest, and the server stops with the last
// ones still under way. The fixture checks that nothing is left open.
TEST_F(FtpServerTest, StalledDownloadsGiveWayInTurnAndTheServerStopsWithSomeUnderWay)
{
    platform::VirtualClock clock;
    FtpServer::Limits limits;
    // Four sessions, so 12 of the 16 stalled downloads must give way to later ones.
    limits.maxSessions = 4;
    start(limits);
    const auto ftpPort = server->portNumber();
    fs::path movie = documents / "Videos/3/original.mov";
    fs::resize_file(movie, 1024 * 1024 * 1024);
    std::vector<Session> sessions;
    std::vector<LoopbackPeer> downloads;
    for (int n = 0; n < 16; ++n) {
        const std::string from = "127.0.0." + std::to_string(10 + n % 8);
        sessions.emplace_back(from, ftpPort);
        // A newcomer waits until a stalled session gives way, so up to ten virtual seconds are
        // allowed for its greeting.
        for (int second = 0; second < 10 && !sessions.back().hasReply(); ++second)
            platform::RunLoop::main().runFor(1);
        ASSERT_EQ(sessions.back().reply(), greeting) << n;
        downloads.push_back(sessions.back().startDownload(from));
    }
    // Stops with the last four downloads still blocked on clients that read nothing.
    server->stopFtpServer();
    const std::string gaveWay
        = "421 Closing this session, which has moved almost nothing for a while, to make room for another.";
    std::size_t told = 0;
    for (auto& session : sessions) {
        // Counts only the sessions whose first reply is the 426; each of these must then read the
        // 421.
        if (session.reply() == "426 Connection closed; transfer aborted.") {
            EXPECT_EQ(session.reply(), gaveWay);
            ++told;
        }
    }
    // 16 - 4 = 12 gave way, one for each newcomer beyond the first four.
    EXPECT_EQ(told, sessions.size() - limits.maxSessions);
    SharedLibraryFixture::write(movie, library->video);
    // The fixture counts the descriptors of a running server.
    start({});
}

// A crowd from many addresses that each start a command and stop: the first of them hold every
// session, the rest wait, and a newcomer from another address comes last. Once greeted, the
// newcomer keeps its session however long its client takes to send a command.
TEST_F(FtpServerTest, HalfSentCommandsGiveWayToANewcomer)
{
    platform::VirtualClock clock;
    FtpServer::Limits limits;
    limits.maxSessions = 4;
    // Two per address and four in all, so most of the twenty peers from ten addresses wait.
    limits.maxSessionsPerAddress = 2;
    limits.idleGrace = 600;
    // Here only a line that does not come whole makes a session give way.
    limits.stall.window = 600;
    start(limits);
    const auto ftpPort = server->portNumber();
    std::vector<LoopbackPeer> crowd;
    for (int n = 0; n < 20; ++n) {
        crowd.emplace_back("127.0.0." + std::to_string(10 + n / 2), ftpPort);
        crowd.back().send("NOOP");
    }
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->connectionCount() == limits.maxSessions; }));
    Session newcomer("127.0.0.2", ftpPort);
    // 20 peers plus the newcomer, less the 4 admitted sessions, leaves 17 waiting.
    ASSERT_TRUE(pelmo::test::runMainUntil([&] { return server->waitingCount() == 17; }));
    // After half the line grace no session has given way to the newcomer; after one more full
    // grace it has been greeted.
    platform::RunLoop::main().runFor(limits.lineGrace / 2);
    EXPECT_FALSE(newcomer.hasReply());
    platform::RunLoop::main().runFor(limits.lineGrace);
    EXPECT_EQ(newcomer.reply(), greeting);
    // A further full line grace with no command from the newcomer still leaves its session open,
    // its idle grace being 600 seconds.
    platform::RunLoop::main().runFor(limits.lineGrace);
    EXPECT_EQ(newcomer.command("NOOP"), "200 NOOP command successful.");
}

// A session that has just answered is not idle yet, however many wait: its client's next command
// may be on its way. The one waiting comes in when the session ends.
TEST_F(FtpServerTest, AJustAnsweredSessionKeepsItsPlaceWhileOthersWait)
{
    FtpServer::Limits limits;
    limits.maxSessions = 1;
    limits.idleGrace = 600;
    limits.stall.window = 600;
    start(limits);
    // NOOP and QUIT go in one send. t, waiting at the one-session limit, is greeted only after the
    // 221 lines, once s has ended.
    std::string output = script("wait.py", R"(
s, f = session('127.0.0.2')
print(f.readline().decode().rstrip())
t, g = session('127.0.0.3')
s.sendall(b'NOOP\r\nQUIT\r\n')
print(f.readline().decode().rstrip())
print(f.readline().decode().rstrip())
print(f.readline().decode().rstrip())
print(g.readline().decode().rstrip())
)");
    EXPECT_EQ(output,
        "220 OsslyFTP server ready.\n200 NOOP command successful.\n"
        "221- Data traffic for this session was 0 bytes in 0 files\n"
        "221 Thank you for using the FTP service on localhost.\n220 OsslyFTP server ready.\n");
}

TEST_F(FtpServerTest, IdleSessionsAndUnusedPassivePortsTimeOut)
{
    FtpServer::Limits quick;
    // Half a second without a command closes the control connection, and a passive port left
    // unused for 0.3 seconds stops waiting.
    quick.controlIdleTimeout = 0.5;
    quick.passiveAcceptTimeout = 0.3;
    start(quick);
    // The first session sends EPSV with no connection, then NLST, and gets 150, then 425 once the
    // passive wait ends, then the idle close. The second sends one byte with no line end every
    // 0.05 seconds, at most 200 times, until the server speaks.
    std::string output = script("idle.py", R"(
s = socket.create_connection(('127.0.0.1', PORT), timeout=5)
f = s.makefile('rb')
f.readline()
s.sendall(b'EPSV\r\n')
f.readline()
s.sendall(b'NLST\r\n')
print(f.readline().decode().rstrip())
print(f.readline().decode().rstrip())
print(f.readline().decode().rstrip(), f.read() == b'')

# A line that never ends does not keep the session: idle time runs from the last command.
t = socket.create_connection(('127.0.0.1', PORT), timeout=5)
g = t.makefile('rb')
g.readline()
t.sendall(b'NOOP\r\n')
g.readline()
for _ in range(200):
    if select.select([t], [], [], 0.05)[0]:
        break
    t.sendall(b'N')
print(g.readline().decode().rstrip(), g.read() == b'')
)");
    EXPECT_EQ(output,
        "150 Opening ASCII mode data connection for '/bin/ls'.\n425 Can't open data connection.\n"
        "421 No command for too long; closing the control connection. True\n"
        "421 No command for too long; closing the control connection. True\n");
}

// The file goes in one blocking send: the abort must cut it at once, and the next download of the
// session must go through whole.
TEST_F(FtpServerTest, AbortCutsADownloadAndTheSessionGoesOn)
{
    // Far more than the socket buffers hold, so that the download is still under way.
    fs::path movie = documents / "Videos/3/original.mov";
    fs::resize_file(movie, 512 * 1024 * 1024);
    // transfercmd opens the data connection and sends RETR. abort() returns the 426 for the cut
    // transfer and voidresp() the ABOR reply after it. A second ABOR with nothing under way still
    // answers 226, and SIZE and a whole RETR then work.
    std::string output = python(R"(
conn = ftp.transfercmd('RETR /Videos/3.mov')
conn.recv(1000)
print(ftp.abort())
print(ftp.voidresp())
conn.close()
print(ftp.pwd())
print(ftp.abort())
print(ftp.size('/Photos/1.jpg'))
photo = io.BytesIO()
ftp.retrbinary('RETR /Photos/1.jpg', photo.write)
print(len(photo.getvalue()))
)");
    // Puts the movie's bytes back before comparing, for TearDown's snapshot.
    SharedLibraryFixture::write(movie, library->video);
    const std::string photoSize = std::to_string(library->photo.size()) + "\n";
    EXPECT_EQ(output,
        "426 Connection closed; transfer aborted.\n"
        "226 ABOR command successful.\n"
        "/\n"
        "226 ABOR command successful.\n"
            + photoSize + photoSize);
}

TEST_F(FtpServerTest, LinksOutOfDocumentsAreNeitherListedNorServed)
{
    // The original of medium 1 and the whole folder of medium 4 lead out of Documents.
    fs::path outside = home_.root() / "outside";
    fs::create_directories(outside);
    fs::rename(documents / "Photos/1/original.jpg", outside / "original.jpg");
    fs::create_symlink(outside / "original.jpg", documents / "Photos/1/original.jpg");
    fs::rename(documents / "Photos/4", outside / "4");
    fs::create_directory_symlink(outside / "4", documents / "Photos/4");
    // The Photos listing comes back empty, and SIZE and RETR of both media give 550 as if they did
    // not exist.
    std::string output = python(R"(
lines = []
ftp.retrlines('LIST /Photos', lines.append)
print([l.split()[0] + ' ' + l.split()[4] + ' ' + l.split()[-1] for l in lines])
for name in ['/Photos/1.jpg', '/Photos/4.jpg']:
    for command in ['SIZE ', 'RETR ']:
        try:
            print(ftp.sendcmd(command + name))
        except ftplib.error_perm as error:
            print(error)
)");
    // Undoes the links and moves the files back, so the documents match TearDown's snapshot.
    fs::remove(documents / "Photos/1/original.jpg");
    fs::rename(outside / "original.jpg", documents / "Photos/1/original.jpg");
    fs::remove(documents / "Photos/4");
    fs::rename(outside / "4", documents / "Photos/4");
    EXPECT_EQ(output,
        "[]\n"
        "550 /Photos/1.jpg No such file or directory.\n"
        "550 /Photos/1.jpg No such file or directory.\n"
        "550 /Photos/4.jpg No such file or directory.\n"
        "550 /Photos/4.jpg No such file or directory.\n");
}

TEST_F(FtpServerTest, TheNotifyObjectIsToldOfChangedFiles)
{
    // A change notice given to the server reaches its notify object exactly once.
    server->didReceiveFileListChanged();
    EXPECT_EQ(notified->count, 1);
}

TEST_F(FtpServerTest, ActiveModeConnectsOnlyToTheClientWhateverAddressItNames)
{
    std::string script = R"(
import socket
s = socket.create_connection(('127.0.0.1', )"
        + port + R"(), timeout=5)
f = s.makefile('rb')
f.readline()
listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen(1)
listener.settimeout(5)
p = listener.getsockname()[1]
s.sendall(b'PORT 192,168,1,9,%d,%d\r\n' % (p // 256, p % 256))
print(f.readline().decode().rstrip())
data, peer = listener.accept()
print(peer[0])
s.sendall(b'NLST\r\n')
print(f.readline().decode().rstrip())
print(data.makefile('rb').read())
print(f.readline().decode().rstrip())
)";
    std::ofstream(home_.root() / "active.py") << script;
    CommandResult result = run("timeout 20 /usr/bin/python3 " + (home_.root() / "active.py").string() + " 2>&1");
    EXPECT_EQ(result.output,
        "200 PORT command successful.\n127.0.0.1\n"
        "150 Opening ASCII mode data connection for '/bin/ls'.\n"
        "b'Photos\\r\\nVideos\\r\\n'\n226 Transfer complete.\n");
}
