/*
 * Tests challenge parsing, the Digest and NTLM computations against published answers, the choice
 * of scheme from a 401 or 407 response, and full exchanges with local test servers. exchange sends
 * one request and collects the status, headers and body. authenticate repeats takeResponse,
 * applyCredentials and exchange on the same connection while the status stays 401. Credentials are
 * written as user, password and account domain, with the domain left empty where it is unused.
 */
#include "Platform/Foundation/HTTPAuthentication.h"
#include "HTTPTestServers.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/HTTPClientConnection.h"
#include "Platform/Foundation/HTTPDigestAuthentication.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/HTTPResponseParser.h"
#include "Platform/Foundation/NTLMMessages.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;

namespace {

// Reads two hex digits at a time, and a trailing odd digit is dropped because the loop needs i + 1
// inside the string: "0a1" gives the single byte 0x0a. A non-hex pair makes std::stoi throw.
Data fromHex(std::string_view hex)
{
    Data bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Renders the parsed challenges as [scheme token68 name=value ...] in parse order, so one string
// comparison checks every scheme, token and parameter; values appear as the parser stored them,
// without quotes or escapes.
std::string describe(const std::vector<HTTPAuthenticationChallenge>& challenges)
{
    std::string text;
    for (const auto& challenge : challenges) {
        text += "[" + challenge.scheme;
        if (!challenge.token68.empty())
            text += " " + challenge.token68;
        for (const auto& [name, value] : challenge.parameters)
            text += " " + name + "=" + value;
        text += "]";
    }
    return text;
}

TEST(HTTPAuthenticationChallengeTest, ReadsSchemesParametersAndTokens)
{
    struct Case {
        std::vector<std::string> fields;
        std::string expected;
    };
    // The expectations show parameter names folded to lowercase (REALM becomes realm), spaces
    // around = allowed, commas kept inside quotes, empty list items skipped, backslash escapes
    // reduced to the bare character, and several challenges read from one field.
    const Case cases[] = {
        { { "Basic realm=\"a, b\"" }, "[Basic realm=a, b]" },
        { { "Basic realm=x, Digest nonce=\"n\\\"q\", qop=\"auth,auth-int\"" },
            "[Basic realm=x][Digest nonce=n\"q qop=auth,auth-int]" },
        { { "NTLM", "Negotiate" }, "[NTLM][Negotiate]" },
        { { "NTLM TlRMTVNTUAACAAAA==" }, "[NTLM TlRMTVNTUAACAAAA==]" },
        { { "Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\", Basic realm=\"simple\"" },
            "[Newauth realm=apps type=1 title=Login to \"apps\"][Basic realm=simple]" },
        { { ", ,Basic   REALM = r ,," }, "[Basic realm=r]" },
        // An unterminated quoted string spoils only its own challenge.
        { { "Digest realm=\"open", "Basic realm=fine" }, "[Basic realm=fine]" },
        { { "" }, "" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(describe(HTTPAuthenticationChallenge::parse(test.fields)), test.expected) << test.fields[0];
}

// RFC 7616's example request, with both of its algorithms.
TEST(HTTPDigestAuthenticationTest, AnswersThePublishedExample)
{
    // The parameters are kept in a fixed order so that index 2 is the algorithm entry the loop
    // below replaces.
    HTTPAuthenticationChallenge challenge { "Digest",
        { { "realm", "http-auth@example.org" }, { "qop", "auth, auth-int" }, { "algorithm", "MD5" },
            { "nonce", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v" },
            { "opaque", "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS" } },
        "" };
    struct Case {
        std::string algorithm;
        std::string response;
    };
    const Case cases[] = {
        { "MD5", "8ca523f5e9506fed4657c9700eebdbec" },
        { "SHA-256", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1" },
    };
    for (const auto& test : cases) {
        challenge.parameters[2].second = test.algorithm;
        auto read = HTTPDigestAuthentication::readChallenge(challenge);
        ASSERT_TRUE(read);
        // After the credentials come the method, the request target, nonce count 1 and a fixed
        // client nonce, so the response is deterministic.
        auto value = HTTPDigestAuthentication::authorization(*read, { "Mufasa", "Circle of Life", {} }, "GET",
            "/dir/index.html", 1, "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
        EXPECT_NE(value.find("response=\"" + test.response + "\""), std::string::npos) << value;
        // The count is written as eight hex digits, and auth is chosen over auth-int from the
        // offered qop list.
        EXPECT_NE(value.find("nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=auth"),
            std::string::npos);
        EXPECT_NE(value.find("opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""), std::string::npos);
    }
}

// The NTLMv2 example of the open protocol document: user "User", domain "Domain", password
// "Password", time 0, client challenge aa..aa.
TEST(NTLMMessagesTest, ComputesThePublishedNTLMv2Example)
{
    // The LMv2 answer ends with the client challenge itself, as its trailing aa bytes show, after
    // a 16-byte proof derived from the key.
    auto key = NTLMMessages::ntowfv2("User", "Password", "Domain");
    EXPECT_EQ(Digest::hex(key), "0c868a403bfd7a93a3001ef22ef02e3f");
    auto server = fromHex("0123456789abcdef");
    auto client = fromHex("aaaaaaaaaaaaaaaa");
    EXPECT_EQ(Digest::hex(NTLMMessages::lmv2Response(key, server, client)),
        "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    auto targetInfo = fromHex("02000c0044006f006d00610069006e0001000c005300650072007600650072000000"
                              "0000");
    auto response = NTLMMessages::ntv2Response(key, server, client, 0, targetInfo);
    // Only the leading 16 bytes of the NTLMv2 response are compared with the example.
    EXPECT_EQ(Digest::hex(Data(response.begin(), response.begin() + 16)), "68cd0ab851e51c96aabc927bebef6a1c");
}

TEST(NTLMMessagesTest, RefusesMalformedChallenges)
{
    auto good = NTLMMessages::negotiate();
    // A challenge is made from the negotiate message by setting byte 8, the message type, to 2 and
    // padding with zeros to 48 bytes, so the fields the parser reads exist.
    good[8] = 2;
    good.resize(48, 0);
    EXPECT_TRUE(NTLMMessages::parseChallenge(good));
    auto pastTheEnd = good;
    pastTheEnd[44] = 200; // target information said to lie past the message
    // A length of 8 at offset 40 makes the parser check the target range, and 200 + 8 lies beyond
    // the 48-byte message.
    pastTheEnd[40] = 8;
    // Rejected: empty input, a negotiate message whose type is not 2, a challenge cut to 31 bytes,
    // and target information out of range.
    const Data cases[] = { {}, NTLMMessages::negotiate(), Data(good.begin(), good.begin() + 31), pastTheEnd };
    for (const auto& bytes : cases)
        EXPECT_FALSE(NTLMMessages::parseChallenge(bytes));
}

TEST(HTTPAuthenticationTest, PicksTheStrongestSchemeOnOffer)
{
    struct Case {
        int status;
        HTTPAuthentication::HeaderFields fields;
        std::string method; // empty: none
        std::string realm;
    };
    // Digest is preferred over NTLM and NTLM over Basic. Header names match without regard to
    // case, and fields of the same name are pooled. A 401 reads only WWW-Authenticate and a 407
    // only Proxy-Authenticate, and any other status gives no object.
    const Case cases[] = {
        { 401, { { "WWW-Authenticate", "Basic realm=\"r\"" } }, "Basic", "r" },
        { 401, { { "www-authenticate", "Basic realm=b, NTLM" }, { "WWW-Authenticate", "Digest realm=d, nonce=n" } },
            "Digest", "d" },
        { 401, { { "WWW-Authenticate", "NTLM" }, { "WWW-Authenticate", "Basic realm=b" } }, "NTLM", "" },
        // Only the body-hashing form of Digest, and a scheme not spoken at all.
        { 401, { { "WWW-Authenticate", "Digest realm=d, nonce=n, qop=auth-int" } }, "", "" },
        { 401, { { "WWW-Authenticate", "Negotiate" } }, "", "" },
        { 401, { { "Proxy-Authenticate", "Basic realm=p" } }, "", "" },
        { 407, { { "Proxy-Authenticate", "Basic realm=p" } }, "Basic", "p" },
        { 200, { { "WWW-Authenticate", "Basic realm=b" } }, "", "" },
    };
    for (const auto& test : cases) {
        auto authentication = HTTPAuthentication::createFromResponse(test.status, test.fields);
        // The case stops fatally when an object is returned where none was expected, or when none
        // is returned where one was.
        ASSERT_EQ(authentication != nullptr, !test.method.empty()) << test.fields[0].second;
        if (!authentication)
            continue;
        EXPECT_EQ(authentication->method(), test.method);
        EXPECT_EQ(authentication->realm(), test.realm);
        // Only NTLM asks the caller for an account domain.
        EXPECT_EQ(authentication->requiresAccountDomain(), test.method == "NTLM");
        EXPECT_EQ(authentication->target(),
            test.status == 401 ? HTTPAuthentication::Target::Server : HTTPAuthentication::Target::Proxy);
    }
}

TEST(HTTPAuthenticationTest, NeverPutsALineBreakIntoTheHead)
{
    auto authentication = HTTPAuthentication::createFromResponse(
        401, { { "WWW-Authenticate", "Digest realm=d, nonce=n" } });
    HTTPRequestMessage message("GET", "/");
    // A user name holding CR LF makes applyCredentials fail and leaves the message without an
    // Authorization field. A double quote, by contrast, is escaped with a backslash inside the
    // quoted username.
    EXPECT_FALSE(authentication->applyCredentials({ "user\r\nX-Evil: 1", "p", {} }, message));
    EXPECT_FALSE(message.headerField("Authorization"));
    ASSERT_TRUE(authentication->applyCredentials({ "a\"b", "p", {} }, message));
    EXPECT_NE(message.headerField("Authorization")->find("username=\"a\\\"b\""), std::string::npos);
}

}

namespace {

// Outcome of one exchange: a transport error, or the status, header fields and collected body.
struct Answer {
    std::error_code error;
    int status = 0;
    HTTPAuthentication::HeaderFields headers;
    std::string body;
};

// Reads until readResponse returns something other than HeadComplete or BodyPiece, appending body
// pieces as they come. The status and headers are taken from the parser even after an error, and
// after a failed send the status stays 0.
Answer exchange(HTTPClientConnection& connection, const HTTPRequestMessage& request)
{
    Answer answer;
    // The error is assigned inside the condition, so a nonzero code ends the exchange before any
    // read.
    if ((answer.error = connection.sendRequest(request)))
        return answer;
    HTTPResponseParser parser;
    for (;;) {
        auto result = connection.readResponse(parser, answer.error);
        if (result == HTTPResponseParser::Result::BodyPiece)
            answer.body += parser.bodyPiece();
        else if (result != HTTPResponseParser::Result::HeadComplete)
            break;
    }
    answer.status = parser.statusCode();
    answer.headers = parser.headerFields();
    return answer;
}

// Answers challenges on one connection until the server is satisfied or the object gives up.
Answer authenticate(HTTPClientConnection& connection, const HTTPRequestMessage& request,
    HTTPAuthentication& authentication, const HTTPCredentials& credentials, Answer answer)
{
    // Three legs bound the loop if the server keeps answering 401, and any other status ends it at
    // once.
    for (int legs = 0; legs < 3 && answer.status == 401; ++legs) {
        // Each 401 is fed back into the object, which gives it the server's next challenge.
        // isValid turning false means the object will not answer again.
        authentication.takeResponse(answer.status, answer.headers);
        if (!authentication.isValid())
            break;
        // The credentials go onto a fresh copy of the request on each leg, so a header from the
        // previous leg never carries over.
        auto message = request;
        EXPECT_TRUE(authentication.applyCredentials(credentials, message));
        answer = exchange(connection, message);
    }
    return answer;
}

// Runs one local server that accepts a fixed user, password and domain, and SetUp checks that it
// is running. origin() points requests at it over plain http.
class HTTPAuthenticationServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.running()); }
    HTTPOrigin origin() const { return { "http", "127.0.0.1", server_.port() }; }

    pelmo::test::AuthServer server_ { "Zoë", "right pass", "CORP" };
    HTTPConnectionOptions options_;
};

TEST_F(HTTPAuthenticationServerTest, AsksAgainAfterAWrongPasswordAndThenGetsIn)
{
    struct Case {
        const char* path;
        const char* method;
        const char* body;
    };
    // Each path selects a scheme the server demands, and the expected body names that scheme, the
    // Digest algorithm and the nonce count the server saw.
    const Case cases[] = {
        { "/basic/page", "Basic", "ok basic" },
        { "/digest/md5/page", "Digest", "ok digest MD5 nc=00000001" },
        { "/digest/sha256/page?q=1", "Digest", "ok digest SHA-256 nc=00000001" },
        // The first right answer hears that its nonce went stale, and the next one gets in.
        { "/digest/stale/page", "Digest", "ok digest MD5 nc=00000001" },
        { "/ntlm/page", "NTLM", "ok ntlm" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        std::error_code error;
        auto connection = HTTPClientConnection::open(origin(), options_, error);
        ASSERT_TRUE(connection) << error.message();
        HTTPRequestMessage request("GET", test.path);
        request.setHeaderField("Host", "127.0.0.1");
        auto challenge = exchange(*connection, request);
        ASSERT_EQ(challenge.status, 401);

        auto wrong = HTTPAuthentication::createFromResponse(challenge.status, challenge.headers);
        ASSERT_TRUE(wrong);
        EXPECT_EQ(wrong->method(), test.method);
        // The wrong password goes through the whole exchange, ends on 401 and leaves the refusal
        // set to BadCredentials.
        auto refused = authenticate(*connection, request, *wrong, { "Zoë", "wrong pass", "CORP" }, challenge);
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(wrong->refusal(), HTTPAuthentication::Refusal::BadCredentials);

        // The new object is built from the last refusal on the same connection, so the right
        // credentials answer the server's latest challenge.
        auto right = HTTPAuthentication::createFromResponse(refused.status, refused.headers);
        ASSERT_TRUE(right);
        auto accepted = authenticate(*connection, request, *right, { "Zoë", "right pass", "CORP" }, refused);
        EXPECT_EQ(accepted.status, 200);
        EXPECT_EQ(accepted.body, test.body);
        EXPECT_TRUE(right->isValid());
    }
}

TEST_F(HTTPAuthenticationServerTest, AnswersAProxyChallengeForPlainAndTunnelledRequests)
{
    // The same local server also acts as the proxy, answering 407 to requests sent through it.
    options_.proxy = origin();
    // Plain http: the proxy's 407 comes back as the response.
    std::error_code error;
    HTTPOrigin target { "http", "127.0.0.1", 9 };
    auto connection = HTTPClientConnection::open(target, options_, error);
    ASSERT_TRUE(connection) << error.message();
    HTTPRequestMessage request("GET", "/through");
    request.setHeaderField("Host", "127.0.0.1:9");
    auto challenge = exchange(*connection, request);
    ASSERT_EQ(challenge.status, 407);
    auto proxy = HTTPAuthentication::createFromResponse(challenge.status, challenge.headers);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->realm(), "proxy");
    // After a 407 the credentials go into Proxy-Authorization and never into Authorization.
    ASSERT_TRUE(proxy->applyCredentials({ "Zoë", "right pass", {} }, request));
    EXPECT_TRUE(request.headerField("Proxy-Authorization"));
    EXPECT_FALSE(request.headerField("Authorization"));
    // The body echoes the absolute target, which shows that the request went to the proxy in
    // absolute form.
    EXPECT_EQ(exchange(*connection, request).body, "ok proxied http://127.0.0.1:9/through");

    // https: the proxy refuses the tunnel itself, and the CONNECT carries the answer.
    pelmo::test::NginxServer nginx;
    ASSERT_TRUE(nginx.running());
    std::ofstream(nginx.www() / "index.html") << "through the tunnel";
    options_.extraTrustedCAFile = nginx.certificates().authority.string();
    HTTPAuthentication::HeaderFields refusal;
    // tunnelRefused receives the proxy's refusal of the CONNECT, and its header fields are kept so
    // the proxy authentication can be built from them.
    options_.tunnelRefused = [&](int status, const HTTPAuthentication::HeaderFields& fields) {
        EXPECT_EQ(status, 407);
        refusal = fields;
    };
    HTTPOrigin secure { "https", "localhost", nginx.httpsPort() };
    // A refused tunnel makes open fail with permission_denied.
    EXPECT_FALSE(HTTPClientConnection::open(secure, options_, error));
    EXPECT_EQ(error, std::errc::permission_denied);
    auto tunnel = HTTPAuthentication::createFromResponse(407, refusal);
    ASSERT_TRUE(tunnel);
    // This CONNECT message only carries the computed header, which is then handed to the next open
    // as proxyAuthorization.
    HTTPRequestMessage connect("CONNECT", "localhost:" + std::to_string(nginx.httpsPort()));
    ASSERT_TRUE(tunnel->applyCredentials({ "Zoë", "right pass", {} }, connect));
    options_.proxyAuthorization = *connect.headerField("Proxy-Authorization");
    auto secureConnection = HTTPClientConnection::open(secure, options_, error);
    ASSERT_TRUE(secureConnection) << error.message();
    HTTPRequestMessage page("GET", "/index.html");
    page.setHeaderField("Host", "localhost");
    EXPECT_EQ(exchange(*secureConnection, page).body, "through the tunnel");
}

}
