#include "Classes/Share/FTPTransfer/FtpConnection.h"

#include "Clients/TextCase.h"
#include "Platform/Foundation/Clock.h"

#include "Classes/Share/FTPTransfer/FtpDataConnection.h"
#include "Classes/Share/FTPTransfer/FtpListVirtualDirectory.h"
#include "Classes/Share/FTPTransfer/FtpServer.h"

#include <asio/post.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        fields.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return fields;
        start = at + 1;
    }
}

// A decimal field of a data-port command within [0, limit].
std::optional<unsigned> field(const std::string& text, unsigned limit)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

// A control character in a command would travel on into replies and names.
bool hasControlCharacter(const std::vector<std::string>& words)
{
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        return std::any_of(
            word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    });
}

std::optional<std::uint16_t> portFromBytes(const std::vector<std::string>& fields, std::size_t highIndex)
{
    if (fields.size() <= highIndex + 1)
        return std::nullopt;
    auto high = field(fields[highIndex], 255);
    auto low = field(fields[highIndex + 1], 255);
    if (!high || !low || (*high == 0 && *low == 0))
        return std::nullopt;
    return static_cast<std::uint16_t>(*high * 256 + *low);
}

const std::map<std::string, FtpConnection::Handler>& handlers()
{
    static const std::map<std::string, FtpConnection::Handler> table {
        { "doUser:", &FtpConnection::doUser },
        { "doPass:", &FtpConnection::doPass },
        { "doQuit:", &FtpConnection::doQuit },
        { "doStat:", &FtpConnection::doStat },
        { "doFeat:", &FtpConnection::doFeat },
        { "doSyst:", &FtpConnection::doSyst },
        { "doNoop:", &FtpConnection::doNoop },
        { "doAbor:", &FtpConnection::doAbor },
        { "doPwd:", &FtpConnection::doPwd },
        { "doCwd:", &FtpConnection::doCwd },
        { "doCdUp:", &FtpConnection::doCdUp },
        { "doType:", &FtpConnection::doType },
        { "doOpts:", &FtpConnection::doOpts },
        { "doMlst:", &FtpConnection::doMlst },
        { "doDele:", &FtpConnection::doDele },
        { "doMkdir:", &FtpConnection::doMkdir },
        { "doSize:", &FtpConnection::doSize },
        { "doRnfr:", &FtpConnection::doRnfr },
        { "doRnto:", &FtpConnection::doRnto },
        { "doList:", &FtpConnection::doList },
        { "doNlst:", &FtpConnection::doNlst },
        { "doRetr:", &FtpConnection::doRetr },
        { "doStor:", &FtpConnection::doStor },
        { "doPasv:", &FtpConnection::doPasv },
        { "doEpsv:", &FtpConnection::doEpsv },
        { "doPort:", &FtpConnection::doPort },
        { "doEprt:", &FtpConnection::doEprt },
        { "doLprt:", &FtpConnection::doLprt },
    };
    return table;
}

}

FtpConnection::FtpConnection(std::shared_ptr<TarnSocket> socket, FtpServer& server)
    : connectionSocket_(std::move(socket))
    , server_(server)
    , passiveTimer_(server.context())
    , idleTimer_(server.context())
    , movement_(server.limits().stall)
    , peerAddress_(connectionSocket_->connectedHost())
{
    connectionSocket_->setDelegate(this);
    connectionSocket_->keepUrgentDataInline();
    sendMessage("220 OsslyFTP server ready.");
    // The session's idle time runs from its last command, not from its last byte, so a client
    // that trickles a line it never finishes is closed in the end like a silent one; and while
    // others wait for a place, a line still not whole after lineGrace gives way as silence does.
    connectionSocket_->readDataToDataWithTimeoutTag(TarnSocket::CRLFData(), -1, 0);
    restartIdleTimer();
}

FtpConnection::~FtpConnection()
{
    passiveTimer_.cancel();
    idleTimer_.cancel();
    dataConnection_.reset();
    dataSocket_.reset();
    connectionSocket_->setDelegate(nullptr);
    connectionSocket_->disconnect();
}

FtpConnection::Handler FtpConnection::handlerNamed(const std::string& name)
{
    auto found = handlers().find(name);
    return found == handlers().end() ? nullptr : found->second;
}

void FtpConnection::sendMessage(const std::string& message)
{
    connectionSocket_->writeDataWithTimeoutTag(clients::Bytes(message + "\r\n"), server_.limits().writeTimeout, 0);
}

std::string FtpConnection::visibleCurrentDir() const
{
    return currentDir_.back() == '/' ? currentDir_ : currentDir_ + "/";
}

template <typename T> void FtpConnection::retire(std::shared_ptr<T> object)
{
    // Let go on the next turn: the object may be inside one of its own callbacks now.
    if (object)
        asio::post(server_.context(), [keep = std::move(object)] {});
}

void FtpConnection::onSocketDidReadDataWithTag(TarnSocket& socket, std::string_view data, long)
{
    if (&socket != connectionSocket_.get() || closing_)
        return;
    parser_.append(data);
    takeCommands();
    notePartialLine();
}

void FtpConnection::onSocketDidWriteDataWithTag(TarnSocket& socket, long)
{
    if (&socket != connectionSocket_.get())
        return;
    if (repliesBackedUp_ && connectionSocket_->pendingWriteCount() <= maxQueuedReplies / 2) {
        repliesBackedUp_ = false;
        connectionSocket_->resumeReading();
        takeCommands();
        notePartialLine();
    }
    if (connectionSocket_->pendingWriteCount() > 0)
        return;
    // The last reply has gone: a newcomer may take this session's place once it has been quiet
    // long enough that no command of its client can be on its way.
    lastReply_ = platform::Clock::now();
    if (idleGivesWayFrom())
        server_.sessionDidBecomeIdle(*this);
}

void FtpConnection::notePartialLine()
{
    // Taking a whole line clears it (takeCommands).
    if (lineStarted_ || !parser_.hasUntakenBytes())
        return;
    lineStarted_ = platform::Clock::now();
    server_.sessionDidBecomeIdle(*this);
}

void FtpConnection::takeCommands()
{
    Arguments words;
    while (!closing_) {
        if (connectionSocket_->pendingWriteCount() >= maxQueuedReplies) {
            repliesBackedUp_ = true;
            connectionSocket_->suspendReading();
            return;
        }
        auto result = parser_.next(words);
        if (result == FtpCommandParser::Result::NeedMore)
            return;
        lineStarted_.reset();
        if (result == FtpCommandParser::Result::TooLong) {
            sendMessage("500 Command line too long.");
            closing_ = true;
            connectionSocket_->disconnectAfterWriting();
            return;
        }
        if (result != FtpCommandParser::Result::Command)
            continue;
        restartIdleTimer();
        if (hasControlCharacter(words))
            sendMessage("501 Syntax error in parameters or arguments.");
        else
            processCommand(words);
    }
}

void FtpConnection::processCommand(const Arguments& words)
{
    const auto& commands = server_.commands();
    auto entry = commands.find(clients::lowercased(words.front()));
    Handler handler = entry == commands.end() ? nullptr : handlerNamed(entry->second);
    if (!handler) {
        sendMessage("500 '" + words.front() + "': command not understood.");
        return;
    }
    (this->*handler)(words);
}

std::string FtpConnection::fileNameFromArgs(const Arguments& arguments)
{
    std::string name;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        name += (i > 1 ? " " : "") + arguments[i];
    return name;
}

bool FtpConnection::needsArgument(const Arguments& arguments)
{
    if (arguments.size() > 1 && !fileNameFromArgs(arguments).empty())
        return false;
    sendMessage("501 Syntax error in parameters or arguments.");
    return true;
}

bool FtpConnection::changedCurrentDirectoryTo(const std::string& path)
{
    auto directory = server_.tree().directory(currentDir_, path);
    if (!directory)
        return false;
    currentDir_ = *directory;
    return true;
}

void FtpConnection::doUser(const Arguments& arguments)
{
    if (needsArgument(arguments))
        return;
    currentUser_ = arguments[1];
    sendMessage("331 Password required for " + currentUser_);
}

void FtpConnection::doPass(const Arguments&)
{
    sendMessage("230 User " + currentUser_ + " logged in.");
}

void FtpConnection::doQuit(const Arguments&)
{
    sendMessage("221- Data traffic for this session was 0 bytes in 0 files");
    sendMessage("221 Thank you for using the FTP service on localhost.");
    closing_ = true;
    connectionSocket_->disconnectAfterWriting();
}

std::optional<platform::Clock::TimePoint> FtpConnection::givesWayFrom() const
{
    if (closing_)
        return std::nullopt;
    const auto stalled = movement_.stalledFrom(bytesMoved(), platform::Clock::now());
    const auto idle = idleGivesWayFrom();
    return idle ? std::min(*idle, stalled) : stalled;
}

void FtpConnection::noteMovement(platform::Clock::TimePoint now)
{
    movement_.note(bytesMoved(), now);
}

std::uint64_t FtpConnection::bytesMoved() const
{
    return connectionSocket_->bytesMoved() + (dataConnection_ ? dataConnection_->bytesMoved() : 0);
}

std::optional<platform::Clock::TimePoint> FtpConnection::idleGivesWayFrom() const
{
    // A transfer, one waiting for its data connection, or a reply still going out keep the
    // session as long as they move.
    if (transferInProgress_ || queuedData_ || closing_ || connectionSocket_->pendingWriteCount() > 0)
        return std::nullopt;
    if (lineStarted_)
        return *lineStarted_ + platform::Clock::duration(server_.limits().lineGrace);
    // A command on its way (bytes not read yet) makes the session busy.
    if (parser_.hasUntakenBytes() || connectionSocket_->hasUnreadInput())
        return std::nullopt;
    return lastReply_ + platform::Clock::duration(server_.limits().idleGrace);
}

void FtpConnection::restartIdleTimer()
{
    idleTimer_.expires_after(platform::Clock::duration(server_.limits().controlIdleTimeout));
    idleTimer_.async_wait([this](std::error_code error) {
        if (!error && !transferInProgress_)
            closeWithReply("421 No command for too long; closing the control connection.");
    });
}

void FtpConnection::giveWay()
{
    auto idle = idleGivesWayFrom();
    if (idle && *idle <= platform::Clock::now()) {
        closeWithReply("421 Closing this idle session to make room for another.");
        return;
    }
    // The client waits for the end of its transfer on the control connection: it is told there.
    const bool cut = transferInProgress_ || queuedData_.has_value();
    closeDataPaths();
    if (cut)
        sendMessage("426 Connection closed; transfer aborted.");
    closeWithReply("421 Closing this session, which has moved almost nothing for a while, to make room for another.");
}

void FtpConnection::closeWithReply(const std::string& reply)
{
    if (closing_)
        return;
    idleTimer_.cancel();
    sendMessage(reply);
    closing_ = true;
    connectionSocket_->disconnectAfterWriting();
}

void FtpConnection::doStat(const Arguments&)
{
    sendMessage("211-localhost FTP server status:");
    sendMessage("211 End of Status");
}

void FtpConnection::doFeat(const Arguments&)
{
    sendMessage("211-Features supported");
    sendMessage("211 End");
}

void FtpConnection::doSyst(const Arguments&)
{
    sendMessage("215 UNIX Type: L8 Version: ossvane 20080912");
}

void FtpConnection::doNoop(const Arguments&)
{
    sendMessage("200 NOOP command successful.");
}

void FtpConnection::doAbor(const Arguments&)
{
    // The transfer under way, or one waiting for its data connection, is cut and answered first.
    bool cut = transferInProgress_ || queuedData_.has_value();
    closeDataPaths();
    if (cut)
        sendMessage("426 Connection closed; transfer aborted.");
    sendMessage("226 ABOR command successful.");
}

void FtpConnection::doPwd(const Arguments&)
{
    sendMessage("257 \"" + visibleCurrentDir() + "\" is the current directory.");
}

void FtpConnection::doCwd(const Arguments& arguments)
{
    if (needsArgument(arguments))
        return;
    if (changedCurrentDirectoryTo(fileNameFromArgs(arguments)))
        sendMessage("250 OK. Current directory is " + visibleCurrentDir());
    else
        sendMessage("550 CWD failed.");
}

void FtpConnection::doCdUp(const Arguments&)
{
    // The root is its own parent, so CDUP there stays put.
    if (changedCurrentDirectoryTo(currentDir_ == "/" ? "/" : currentDir_ + "/.."))
        sendMessage("250 CDUP command successful.");
    else
        sendMessage("550 CDUP command failed.");
}

void FtpConnection::doType(const Arguments& arguments)
{
    if (!needsArgument(arguments))
        sendMessage("200 Type set to  " + arguments[1] + ".");
}

void FtpConnection::doOpts(const Arguments& arguments)
{
    if (!needsArgument(arguments))
        sendMessage("502 Unknown command '" + arguments[1] + "'");
}

void FtpConnection::doMlst(const Arguments&)
{
    // Not offered (FEAT lists no extension): clients list through LIST and NLST instead.
    sendMessage("502 Command not implemented.");
}

void FtpConnection::doDele(const Arguments& arguments)
{
    if (!needsArgument(arguments))
        sendMessage("550 DELE command unsuccessful. " + fileNameFromArgs(arguments) + " can't be deleted");
}

void FtpConnection::doMkdir(const Arguments& arguments)
{
    // Any name and password sign in, so no client may make folders in the library.
    if (!needsArgument(arguments))
        sendMessage("550 " + fileNameFromArgs(arguments) + ": Permission denied.");
}

void FtpConnection::doSize(const Arguments& arguments)
{
    // The byte size of the file RETR would send, found the same way and whatever TYPE was set
    // (files always go as they are): a locked medium, a folder or any other name has none.
    if (needsArgument(arguments))
        return;
    std::string name = fileNameFromArgs(arguments);
    auto file = server_.tree().openFile(currentDir_, name);
    if (!file) {
        sendMessage("550 " + name + " No such file or directory.");
        return;
    }
    sendMessage("213 " + std::to_string(file->size()));
}

void FtpConnection::doRnfr(const Arguments& arguments)
{
    // Any name and password sign in, so no client may move or rename what the library holds.
    if (!needsArgument(arguments))
        sendMessage("550 RNFR command failed.");
}

void FtpConnection::doRnto(const Arguments& arguments)
{
    // Any name and password sign in, so no client may move or rename what the library holds.
    if (!needsArgument(arguments))
        sendMessage("550 RNTO command failed.");
}

void FtpConnection::doList(const Arguments& arguments)
{
    sendListing(arguments, false);
}

void FtpConnection::doNlst(const Arguments& arguments)
{
    sendListing(arguments, true);
}

void FtpConnection::sendListing(const Arguments& arguments, bool namesOnly)
{
    const FtpVirtualTree& tree = server_.tree();
    // Options such as "-la" are taken as given; a folder named after them is listed instead of
    // the current one.
    auto named = std::find_if(arguments.begin() + 1, arguments.end(),
        [](const std::string& word) { return !word.empty() && word.front() != '-'; });
    auto directory = named == arguments.end() ? std::optional<std::string>(currentDir_)
                                              : tree.directory(currentDir_, *named);
    if (!directory) {
        sendMessage("550 " + *named + " No such file or directory.");
        return;
    }
    std::filesystem::path folder = tree.listedFolder(*directory);
    std::string text;
    if (namesOnly) {
        for (const auto& entry : FtpVirtualDirectoryEntries(folder, tree.media()))
            text += entry.filename().string() + "\r\n";
    } else {
        text = FtpListVirtualDirectory(folder, tree.media());
    }
    startTransfer(
        "150 Opening ASCII mode data connection for '/bin/ls'.", { clients::Bytes(std::move(text)), std::nullopt });
}

void FtpConnection::doRetr(const Arguments& arguments)
{
    if (needsArgument(arguments))
        return;
    std::string name = fileNameFromArgs(arguments);
    if (server_.tree().directory(currentDir_, name)) {
        sendMessage("550 " + name + ": Not a plain file.");
        return;
    }
    auto file = server_.tree().openFile(currentDir_, name);
    if (!file) {
        sendMessage("550 " + name + " No such file or directory.");
        return;
    }
    std::uint64_t size = file->size();
    startTransfer("150 Opening BINARY mode data connection for '" + name + "'.",
        { {}, clients::FileRegion { std::move(file), 0, size } });
}

void FtpConnection::doStor(const Arguments&)
{
    // Refused before any data comes: any name and password sign in, so no client may drop files
    // into the library, and one whose upload was taken only to be thrown away would think it kept.
    sendMessage("553 Requested action not taken.");
}

void FtpConnection::doPasv(const Arguments&)
{
    transferMode_ = Passive;
    openDataSocket(0);
}

void FtpConnection::doEpsv(const Arguments&)
{
    transferMode_ = ExtendedPassive;
    openDataSocket(0);
}

void FtpConnection::doPort(const Arguments& arguments)
{
    if (needsArgument(arguments))
        return;
    auto fields = split(arguments[1], ',');
    bool addressValid = fields.size() == 6
        && std::all_of(
            fields.begin(), fields.begin() + 4, [](const std::string& text) { return field(text, 255).has_value(); });
    auto port = addressValid ? portFromBytes(fields, 4) : std::nullopt;
    if (!acceptsActivePort(port))
        return;
    transferMode_ = Active;
    openDataSocket(*port);
}

void FtpConnection::doEprt(const Arguments& arguments)
{
    if (needsArgument(arguments))
        return;
    auto fields = split(arguments[1], arguments[1].empty() ? '|' : arguments[1].front());
    auto number = fields.size() == 5 ? field(fields[3], 65535) : std::nullopt;
    auto port = number && *number != 0 ? std::optional<std::uint16_t>(*number) : std::nullopt;
    if (!acceptsActivePort(port))
        return;
    transferMode_ = ExtendedActive;
    openDataSocket(*port);
}

void FtpConnection::doLprt(const Arguments& arguments)
{
    if (needsArgument(arguments))
        return;
    auto fields = split(arguments[1], ',');
    auto port = fields.size() == 21 ? portFromBytes(fields, 19) : std::nullopt;
    if (!acceptsActivePort(port))
        return;
    transferMode_ = LongActive;
    openDataSocket(*port);
}

bool FtpConnection::acceptsActivePort(std::optional<std::uint16_t> port)
{
    if (!port) {
        sendMessage("501 Syntax error in parameters or arguments.");
        return false;
    }
    // A privileged port belongs to a service of the client's machine, not to its FTP client.
    if (*port < 1024) {
        sendMessage("504 Command not implemented for that parameter.");
        return false;
    }
    return true;
}

void FtpConnection::openDataSocket(std::uint16_t port)
{
    closeDataPaths();
    if (transferMode_ == Passive || transferMode_ == ExtendedPassive) {
        openPassiveListener();
        return;
    }
    dataPort_ = port;
    dataSocket_ = TarnSocket::initWithDelegate(server_.context(), this);
    TarnSocketError error;
    // Data goes only to the client that asked for it: the address in the command is not used.
    if (!dataSocket_->connectToHostOnPortError(connectionSocket_->connectedHost(), dataPort_, error))
        closeDataPaths();
    if (transferMode_ == LongActive)
        sendMessage("228 Entering Long Passive Mode \t(af, hal, h1, h2, h3,..., pal, p1, p2...)");
    else if (transferMode_ == ExtendedActive)
        sendMessage("200 EPRT command successful.");
    else
        sendMessage("200 PORT command successful.");
}

void FtpConnection::openPassiveListener()
{
    std::string localHost = connectionSocket_->localHost();
    bool ipv4 = connectionSocket_->isIPv4();
    dataSocket_ = TarnSocket::initWithDelegate(server_.context(), this);
    TarnSocketError error;
    // The kernel chooses the port, from its ephemeral range, which no client can predict.
    if ((transferMode_ == Passive && !ipv4) || !dataSocket_->acceptOnAddressPortError(localHost, 0, error)) {
        closeDataPaths();
        sendMessage("425 Can't open data connection.");
        return;
    }
    dataPort_ = dataSocket_->localPort();
    passiveTimer_.expires_after(platform::Clock::duration(server_.limits().passiveAcceptTimeout));
    passiveTimer_.async_wait([this](std::error_code waitError) {
        if (!waitError && dataSocket_ && dataSocket_->isListening())
            dataPathFailed();
    });
    if (transferMode_ == Passive) {
        std::replace(localHost.begin(), localHost.end(), '.', ',');
        sendMessage("227 Entering Passive Mode (" + localHost + "," + std::to_string(dataPort_ / 256) + ","
            + std::to_string(dataPort_ % 256) + ")");
    } else {
        sendMessage("229 Entering Extended Passive Mode (|||" + std::to_string(dataPort_) + "|)");
    }
}

void FtpConnection::onSocketDidAcceptNewSocket(TarnSocket& socket, std::shared_ptr<TarnSocket> newSocket)
{
    // Only the control connection's own peer may open the data connection, and only once.
    if (&socket != dataSocket_.get() || newSocket->connectedHost() != connectionSocket_->connectedHost())
        return;
    passiveTimer_.cancel();
    dataSocket_->setDelegate(nullptr);
    dataSocket_->disconnect();
    retire(std::move(dataSocket_));
    dataConnection_ = std::make_shared<FtpDataConnection>(std::move(newSocket), *this, server_.limits().writeTimeout);
    sendQueuedData();
}

void FtpConnection::onSocketDidConnectToHostPort(TarnSocket& socket, const std::string&, std::uint16_t)
{
    if (&socket != dataSocket_.get())
        return;
    dataConnection_ = std::make_shared<FtpDataConnection>(std::move(dataSocket_), *this, server_.limits().writeTimeout);
    sendQueuedData();
}

void FtpConnection::onSocketWillDisconnectWithError(TarnSocket& socket, const TarnSocketError*)
{
    onSocketDidDisconnect(socket);
}

void FtpConnection::onSocketDidDisconnect(TarnSocket& socket)
{
    if (&socket == connectionSocket_.get())
        controlDidClose();
    else if (&socket == dataSocket_.get())
        dataPathFailed();
}

void FtpConnection::startTransfer(const std::string& openingReply, Payload payload)
{
    if (transferInProgress_ || (!dataConnection_ && !dataSocket_)) {
        sendMessage("425 Can't open data connection.");
        return;
    }
    sendMessage(openingReply);
    queuedData_ = std::move(payload);
    sendQueuedData();
}

void FtpConnection::sendQueuedData()
{
    if (!queuedData_ || !dataConnection_)
        return;
    Payload payload = std::move(*queuedData_);
    queuedData_.reset();
    setTransferInProgress(true);
    if (payload.empty())
        didReceiveDataWritten();
    else if (payload.file)
        dataConnection_->writeFile(std::move(*payload.file));
    else
        dataConnection_->writeData(std::move(payload.bytes));
}

void FtpConnection::didReceiveDataWritten()
{
    if (!transferInProgress_)
        return;
    setTransferInProgress(false);
    sendMessage("226 Transfer complete.");
    dataConnection_->closeConnection();
    retire(std::move(dataConnection_));
}

void FtpConnection::didFinishReading()
{
    if (transferInProgress_)
        sendMessage("426 Connection closed; transfer aborted.");
    setTransferInProgress(false);
    retire(std::move(dataConnection_));
}

void FtpConnection::setTransferInProgress(bool inProgress)
{
    // A session is idle only between transfers: a long download keeps its control connection,
    // and its idle time starts again when the download ends.
    if (inProgress == transferInProgress_)
        return;
    transferInProgress_ = inProgress;
    if (inProgress)
        idleTimer_.cancel();
    else if (!closing_)
        restartIdleTimer();
}

void FtpConnection::dataPathFailed()
{
    passiveTimer_.cancel();
    if (dataSocket_) {
        dataSocket_->setDelegate(nullptr);
        dataSocket_->disconnect();
        retire(std::move(dataSocket_));
    }
    if (queuedData_) {
        queuedData_.reset();
        sendMessage("425 Can't open data connection.");
    }
}

void FtpConnection::closeDataPaths()
{
    passiveTimer_.cancel();
    queuedData_.reset();
    setTransferInProgress(false);
    if (dataSocket_) {
        dataSocket_->setDelegate(nullptr);
        dataSocket_->disconnect();
        retire(std::move(dataSocket_));
    }
    if (dataConnection_) {
        dataConnection_->closeConnection();
        retire(std::move(dataConnection_));
    }
}

void FtpConnection::controlDidClose()
{
    if (closed_)
        return;
    closed_ = true;
    closeDataPaths();
    server_.closeConnection(*this);
}
