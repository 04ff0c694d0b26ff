/*
 * Provides loopback servers and blocking socket helpers for HTTP tests. They include test
 * certificates made with the openssl command line, an nginx process configured inside a scratch
 * folder, a thread that accepts connections and runs a handler on each, a small proxy built on
 * that server, and a Python auth server. Constructors start each server and record whether that
 * worked. Destructors stop it and wait for it to end.
 */
#include "HTTPTestServers.h"

#include "Platform/Foundation/RunLoop.h"

#include <fstream>

namespace pelmo::test {

namespace {

// Success means `runProgram` returned a value for the `openssl` command with these arguments.
bool openssl(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command { "openssl" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command).has_value();
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Copies bytes until the read fails or reaches end of stream, or a write fails. It then
// half-closes `to`, so that peer sees end of stream while the other direction may keep flowing.
void relay(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to)
{
    std::array<char, 8192> buffer;
    std::error_code error;
    for (;;) {
        auto count = from.read_some(asio::buffer(buffer), error);
        if (error || !asio::write(to, asio::buffer(buffer.data(), count), error) || error)
            break;
    }
    std::error_code ignored; // the other side may be gone already
    to.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}

}

TestCertificates::TestCertificates(const std::filesystem::path& folder)
    : authority(folder / "ca.pem")
    , serverCertificate(folder / "server.pem")
    , serverKey(folder / "server.key")
{
    auto caKey = (folder / "ca.key").string();
    auto request = (folder / "server.csr").string();
    auto extensions = folder / "server.ext";
    writeText(extensions, "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n");
    // The three steps are joined with &&, so a failing step skips the rest and leaves `made`
    // false. The steps make a self-signed authority, then a server key and request, then sign the
    // request with the extension file, which names localhost and marks the certificate as not an
    // authority.
    made = openssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
               caKey, "-out", authority.string(), "-days", "2", "-subj", "/CN=Pelmo Test Authority" })
        && openssl({ "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            serverKey.string(), "-out", request, "-subj", "/CN=localhost" })
        && openssl({ "x509", "-req", "-in", request, "-CA", authority.string(), "-CAkey", caKey, "-CAcreateserial",
            "-out", serverCertificate.string(), "-days", "2", "-extfile", extensions.string() });
}

NginxServer::NginxServer()
    : certificates_(folder_.path())
    , httpPort_(freeLoopbackPort())
    , httpsPort_(freeLoopbackPort())
{
    auto prefix = folder_.path().string();
    std::filesystem::create_directories(www() / "chunked");
    // The pid file, error log and every temp path point into the scratch folder, so nginx writes
    // only there. /connection echoes the connection number and its request count. /chunked/ sends
    // files through sub_filter for every type. /downgrade redirects to plain /upgrade, which
    // redirects to HTTPS /headers, and /headers echoes the Authorization header.
    std::string config = "worker_processes 1;\npid " + prefix + "/nginx.pid;\nerror_log " + prefix
        + "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  client_body_temp_path " + prefix
        + "/body;\n  proxy_temp_path " + prefix + "/proxy;\n  fastcgi_temp_path " + prefix
        + "/fastcgi;\n  uwsgi_temp_path " + prefix + "/uwsgi;\n  scgi_temp_path " + prefix
        + "/scgi;\n  default_type text/plain;\n  server {\n    listen 127.0.0.1:" + std::to_string(httpPort_)
        + ";\n    listen 127.0.0.1:" + std::to_string(httpsPort_) + " ssl;\n    server_name localhost;\n"
        + "    ssl_certificate " + certificates_.serverCertificate.string() + ";\n    ssl_certificate_key "
        + certificates_.serverKey.string() + ";\n    root " + www().string() + ";\n"
        + "    location = /connection { return 200 \"$connection $connection_requests\"; }\n"
        + "    location /chunked/ { sub_filter 'never-there' 'x'; sub_filter_types *; }\n"
        + "    location = /headers { return 200 \"authorization=$http_authorization\"; }\n"
        + "    location = /downgrade { return 302 http://localhost:" + std::to_string(httpPort_) + "/upgrade; }\n"
        + "    location = /upgrade { return 302 https://localhost:" + std::to_string(httpsPort_) + "/headers; }\n"
        + "  }\n}\n";
    writeText(folder_ / "nginx.conf", config);
    // The server counts as running only when the certificates exist and the nginx start command
    // succeeded.
    running_ = certificates_.made
        && runProgram({ "nginx", "-p", prefix, "-e", prefix + "/error.log", "-c", prefix + "/nginx.conf" }).has_value();
}

NginxServer::~NginxServer()
{
    // Stops nginx with the same prefix and config it was started with, and only if it was started.
    if (running_)
        (void)runProgram({ "nginx", "-p", folder_.path().string(), "-e", (folder_ / "error.log").string(), "-c",
            (folder_ / "nginx.conf").string(), "-s", "stop" });
}

// Binding port 0 lets the system pick a free port. `port_` reads it back, which works because
// `acceptor_` is declared, and so built, before `port_`.
ScriptedServer::ScriptedServer(Handler handle)
    : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    , port_(acceptor_.local_endpoint().port())
{
    // Connections are handled one at a time on this thread, so a second client waits until
    // `handle` returns. Each connection gets the next index, starting at 0.
    thread_ = std::thread([this, handle = std::move(handle)] {
        for (;;) {
            asio::ip::tcp::socket socket(io_);
            std::error_code error;
            acceptor_.accept(socket, error);
            // `stopping_` is checked after `accept`, so the destructor's wake-up connection ends
            // the loop instead of reaching `handle`.
            if (error || stopping_)
                return;
            handle(socket, connections_++);
        }
    });
}

ScriptedServer::~ScriptedServer()
{
    stopping_ = true;
    // A connection to our own port unblocks the pending `accept` so the thread can see `stopping_`
    // and exit before `join`.
    asio::ip::tcp::socket wake(io_);
    std::error_code ignored; // the server may have stopped on its own
    wake.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
    thread_.join();
}

TinyProxy::TinyProxy()
    : server_([this](asio::ip::tcp::socket& client, int) { serve(client); })
{
}

std::vector<std::string> TinyProxy::requestLines()
{
    std::lock_guard lock(mutex_);
    return requestLines_;
}

void TinyProxy::serve(asio::ip::tcp::socket& client)
{
    // `readHead` reads exactly up to the blank line, so any request body stays in the socket and
    // reaches the upstream through `relay`.
    auto head = readHead(client);
    auto lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos)
        return;
    auto line = head.substr(0, lineEnd);
    {
        std::lock_guard lock(mutex_);
        requestLines_.push_back(line);
    }
    bool tunnel = line.starts_with("CONNECT ");
    auto authorityStart = tunnel ? 8 : line.find("://") + 3;
    auto authority = line.substr(authorityStart, line.find_first_of(" /", authorityStart) - authorityStart);
    auto port = static_cast<std::uint16_t>(std::stoi(authority.substr(authority.rfind(':') + 1)));
    asio::ip::tcp::socket upstream(client.get_executor());
    std::error_code error;
    // Only loopback, whatever the request names.
    upstream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
    if (error)
        return writeBytes(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    // A tunnel answers the client itself. A plain request forwards its head unchanged, still in
    // absolute form.
    writeBytes(tunnel ? client : upstream, tunnel ? "HTTP/1.1 200 Connection established\r\n\r\n" : head);
    // Each direction is copied on its own thread, and `serve` returns only after both directions
    // have ended.
    std::thread upward([&] { relay(client, upstream); });
    relay(upstream, client);
    upward.join();
}

AuthServer::AuthServer(
    const std::string& user, const std::string& password, const std::string& domain, const std::string& proxyScheme)
{
    auto portFile = folder_ / "port";
    // `timeout 120` bounds the script's life, so `process_.wait()` in the destructor also ends
    // when the quit request is never sent.
    process_ = runCommandAsync("timeout 120 python3 " + std::string(PELMO_TEST_DATA_DIR) + "/http/auth_server.py '"
        + portFile.string() + "' '" + user + "' '" + password + "' '" + domain + "' '" + proxyScheme + "'");
    // If the port file does not appear in time, `port_` stays 0 and `running()` reports false.
    if (!platform::RunLoop::current().runUntil([&] { return std::filesystem::exists(portFile); }, 20))
        return;
    std::ifstream(portFile) >> port_;
}

AuthServer::~AuthServer()
{
    // Asks the script to quit over HTTP and reads its reply head before waiting for the process.
    if (port_ != 0) {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        std::error_code error;
        socket.connect({ asio::ip::make_address("127.0.0.1"), port_ }, error);
        if (!error) {
            writeBytes(socket, "GET /quit HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            (void)readHead(socket);
        }
    }
    process_.wait();
}

std::uint16_t freeLoopbackPort()
{
    asio::io_context io;
    // The acceptor closes on return, so the port is free again but only reported, not reserved.
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

std::string readHead(asio::ip::tcp::socket& socket)
{
    std::string head;
    char byte;
    std::error_code error;
    // Reads one byte at a time so nothing past the blank line is taken from the socket. A close or
    // error before the blank line yields an empty string.
    while (!head.ends_with("\r\n\r\n") && socket.read_some(asio::buffer(&byte, 1), error) == 1 && !error)
        head += byte;
    return head.ends_with("\r\n\r\n") ? head : std::string();
}

std::string readBytes(asio::ip::tcp::socket& socket, std::size_t count)
{
    std::string bytes(count, '\0');
    std::error_code error;
    // `asio::read` fills the whole buffer unless an error comes first, so the result is shortened
    // to the bytes actually received.
    auto got = asio::read(socket, asio::buffer(bytes), error);
    bytes.resize(got);
    return bytes;
}

void writeBytes(asio::ip::tcp::socket& socket, const std::string& bytes)
{
    std::error_code ignored; // a client that went away is what some tests want to see
    asio::write(socket, asio::buffer(bytes), ignored);
}

void writeUntilClosed(asio::ip::tcp::socket& socket, const std::string& head)
{
    const std::string block(65536, 'd');
    std::error_code error;
    asio::write(socket, asio::buffer(head), error);
    // Sends 64 KiB blocks of 'd' until a write fails, which happens once the peer closes.
    while (!error)
        asio::write(socket, asio::buffer(block), error);
}

}
