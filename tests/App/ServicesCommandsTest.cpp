#include "App/ServicesStandIn.h"
#include "App/Simulator.h"
#include "App/StandInService.h"

#include "Clients/FlickrAPIContext.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/ChildProcess.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <asio.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string setting(std::string_view key)
{
    return platform::UserDefaults::standard().stringForKey(key).value_or("");
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Answer {
    int status = 0;
    std::string location;
    std::string body;
};

// One exchange with the stand-in; a redirect to the application's own scheme arrives as it is.
class Exchange : public platform::URLConnectionDelegate {
public:
    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response) override
    {
        answer.status = response.statusCode;
        answer.location = response.headerField("Location").value_or("");
    }
    void connectionDidReceiveData(platform::URLConnection&, std::string_view data) override { answer.body += data; }
    void connectionDidFinishLoading(platform::URLConnection&) override { done = true; }
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError&) override { done = true; }

    Answer answer;
    bool done = false;
};

Answer exchange(const std::string& address, const std::string& form = {})
{
    platform::URLRequest request(*platform::URL::parse(address));
    request.shouldHandleCookies = false;
    if (!form.empty()) {
        request.method = "POST";
        request.body = form;
        request.headerFields = { { "Content-Type", "application/x-www-form-urlencoded" } };
    }
    auto delegate = std::make_shared<Exchange>();
    auto connection = platform::URLConnection::create(request, delegate);
    connection->start();
    EXPECT_TRUE(platform::RunLoop::current().runUntil([&] { return delegate->done; }, 30)) << address;
    return delegate->answer;
}

std::string between(const std::string& text, const std::string& before, const std::string& after)
{
    auto start = text.find(before);
    if (start == std::string::npos)
        return {};
    start += before.size();
    return text.substr(start, text.find(after, start) - start);
}

}

// Pointing the application at the stand-ins lasts for the run only: a save and a relaunch find
// the public addresses and no test keys, and `services public` undoes it at once.
TEST(ServicesCommands, LocalPointsSettingsAtTheStandInsForThisRunOnly)
{
    TestHome home;
    std::ostringstream out;
    Simulator simulator(out);
    ASSERT_TRUE(simulator.execute("services local")) << out.str();
    EXPECT_TRUE(setting("TwitterAPIURL").starts_with("https://127.0.0.1:")) << out.str();
    EXPECT_FALSE(setting("TwitterConsumerKey").empty());
    EXPECT_EQ(out.str().find(setting("TwitterConsumerSecret")), std::string::npos) << "a test key reached the console";

    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    TestHome::simulateRestart();
    EXPECT_EQ(setting("TwitterConsumerKey"), "");
    EXPECT_FALSE(setting("TwitterAPIURL").starts_with("https://127.0.0.1:"));

    ASSERT_TRUE(simulator.execute("services local"));
    ASSERT_TRUE(simulator.execute("services public"));
    EXPECT_EQ(setting("TwitterConsumerKey"), "");
}

// A scripted failure is consumed by the service's next request, and the log says what came and
// what the stand-in found wrong with it (here: an unsigned request). Without a code the command
// lists the services and their codes; a code the service does not know is refused, and so never
// spends an answer.
TEST(ServicesCommands, FailAndLog)
{
    TestHome home;
    std::ostringstream out;
    Simulator simulator(out);
    ASSERT_TRUE(simulator.execute("services local"));
    const std::pair<const char*, const char*> refused[] = {
        { "services fail nosuchservice 503",
            "error: the stand-ins know no service \"nosuchservice\"; they play facebook, flickr, google, picasa, "
            "youtube, twitter, twitpic, twitvid\n" },
        { "services fail twitter bogus",
            "error: the twitter stand-in knows no failure \"bogus\"; its codes: 401, 403, ratelimit, 304, 503, "
            "malformed, hold, cut, pass (services fail twitter says what each does)\n" },
        { "services fail facebook 32x",
            "error: the facebook stand-in knows no failure \"32x\"; its codes: NUMBER, "
            "hold, silent, nolanding, droplanding, pass (services fail facebook says what each does)\n" },
    };
    for (const auto& [line, message] : refused) {
        out.str("");
        EXPECT_FALSE(simulator.execute(line)) << line;
        EXPECT_EQ(out.str(), message) << line;
    }
    out.str("");
    ASSERT_TRUE(simulator.execute("services fail twitvid"));
    EXPECT_TRUE(
        out.str().starts_with("twitvid:\n  fail       authentication with Twitter failed\n  1001       refused: "))
        << out.str();
    out.str("");
    ASSERT_TRUE(simulator.execute("services fail"));
    EXPECT_NE(out.str().find("\nyoutube:\n  401        the call finds its token expired\n"), std::string::npos)
        << out.str();
    ASSERT_TRUE(simulator.execute("services fail facebook 321"));
    ASSERT_TRUE(simulator.execute("services fail twitter 503"));
    out.str("");
    ASSERT_TRUE(simulator.execute("services log"));
    EXPECT_EQ(out.str(), "");
    ASSERT_TRUE(simulator.execute("services public"));
    EXPECT_FALSE(simulator.execute("services log"));
}

// Both sign-in pages post what is typed into them, and the request log (of the home's tmp, where
// the simulator keeps it) is its owner's alone and holds neither the password nor a key, token or
// signature.
TEST(ServicesStandIn, LoginFormsPostAndTheLogKeepsNoSecrets)
{
    TestHome home;
    auto log = home.root() / "tmp" / "services-requests.jsonl";
    auto standIn = ServicesStandIn::start(log);
    ASSERT_TRUE(standIn);
    standIn->pointApplicationHere();
    const std::string password = "hunter2-typed";
    const auto& keys = standIn->credentials();

    const auto facebookKey = keys.get("FacebookAPIKey").stringValue();
    const auto tokenCall = "api_key=" + facebookKey + "&method=facebook.auth.createToken&v=1.0";
    const auto signature = platform::Digest::hex(platform::Digest::md5("api_key=" + facebookKey
        + "method=facebook.auth.createTokenv=1.0" + keys.get("FacebookAPISecret").stringValue()));
    auto created = exchange(standIn->address() + "/facebook/api/restserver.php?" + tokenCall + "&sig=" + signature);
    const auto token = between(created.body, "_response xmlns=\"http://api.facebook.com/1.0/\">", "<");
    ASSERT_FALSE(token.empty()) << created.body;
    const auto login = "api_key=" + facebookKey + "&auth_token=" + token + "&next=pelmo%3A%2F%2Ffacebook-done";
    auto page = exchange(standIn->address() + "/facebook/www/login.php?" + login);
    EXPECT_NE(page.body.find("<form method=\"post\""), std::string::npos) << page.body;
    auto loggedIn = exchange(
        standIn->address() + "/facebook/www/login.php", login + "&login=1&email=ann&pass=" + password);
    EXPECT_EQ(loggedIn.status, 302);
    // The service hands the session's token back on the landing address, as the sign-in expects.
    EXPECT_EQ(loggedIn.location, "pelmo://facebook-done?auth_token=" + token);

    FlickrAPIContext flickr(keys.get("FlickrAPIKey").stringValue(), keys.get("FlickrSharedSecret").stringValue());
    auto signIn = flickr.loginURLForPermission("write");
    page = exchange(signIn);
    EXPECT_NE(page.body.find("<form method=\"post\""), std::string::npos) << page.body;
    auto approved = exchange(signIn.substr(0, signIn.find('?')),
        signIn.substr(signIn.find('?') + 1) + "&user=ann&password=" + password + "&approve=1");
    EXPECT_EQ(approved.status, 302);
    EXPECT_TRUE(approved.location.starts_with("pelmo://flickr-auth?frob=")) << approved.location;

    auto logged = fileText(log);
    EXPECT_NE(logged.find("/facebook/www/login.php"), std::string::npos);
    for (const auto& secret : { password, token, facebookKey, signature, keys.get("FlickrAPIKey").stringValue() })
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ServicesStandIn::pointApplicationAtPublicServices();
}

// A stand-in whose application was killed (nothing told it to end) ends with it.
TEST(ServicesStandIn, EndsWhenTheProcessThatStartedItIsKilled)
{
    TestHome home;
    auto folder = home.root() / "tmp";
    // The stand-in's parent is a shell of its own, whose number it writes down.
    auto started = runCommandAsync(
        "/bin/sh -c 'echo $$ > \"$0/parent\"; /usr/bin/python3 \"$1\" --plain > \"$0/port\" & "
        "echo $! > \"$0/child\"; wait' '"
        + folder.string() + "' '" + StandInService::scriptPath("services-standin.py").string() + "' > /dev/null");
    int port = 0;
    ASSERT_TRUE(platform::RunLoop::current().runUntil(
        [&] { return (std::istringstream(fileText(folder / "port")) >> port) && port > 0; }, 30));
    const int parent = std::stoi(fileText(folder / "parent"));
    const int child = std::stoi(fileText(folder / "child"));
    auto listening = [&] {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        std::error_code error;
        socket.connect({ asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port) }, error);
        return !error;
    };
    ASSERT_TRUE(listening());
    ::kill(parent, SIGKILL);
    started.wait();
    EXPECT_TRUE(platform::RunLoop::current().runUntil([&] { return !listening(); }, 30));
    ::kill(child, SIGTERM); // in case it did not end by itself
}
