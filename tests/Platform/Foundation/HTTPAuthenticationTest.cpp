#include "Platform/Foundation/HTTPAuthentication.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/HTTPDigestAuthentication.h"
#include "Platform/Foundation/HTTPRequestMessage.h"
#include "Platform/Foundation/NTLMMessages.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

Data fromHex(std::string_view hex)
{
    Data bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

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
        auto value = HTTPDigestAuthentication::authorization(*read, { "Mufasa", "Circle of Life", {} }, "GET",
            "/dir/index.html", 1, "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
        EXPECT_NE(value.find("response=\"" + test.response + "\""), std::string::npos) << value;
        EXPECT_NE(value.find("nc=00000001, cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", qop=auth"),
            std::string::npos);
        EXPECT_NE(value.find("opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""), std::string::npos);
    }
}

// The NTLMv2 example of the open protocol document: user "User", domain "Domain", password
// "Password", time 0, client challenge aa..aa.
TEST(NTLMMessagesTest, ComputesThePublishedNTLMv2Example)
{
    auto key = NTLMMessages::ntowfv2("User", "Password", "Domain");
    EXPECT_EQ(Digest::hex(key), "0c868a403bfd7a93a3001ef22ef02e3f");
    auto server = fromHex("0123456789abcdef");
    auto client = fromHex("aaaaaaaaaaaaaaaa");
    EXPECT_EQ(Digest::hex(NTLMMessages::lmv2Response(key, server, client)),
        "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    auto targetInfo = fromHex("02000c0044006f006d00610069006e0001000c005300650072007600650072000000"
                              "0000");
    auto response = NTLMMessages::ntv2Response(key, server, client, 0, targetInfo);
    EXPECT_EQ(Digest::hex(Data(response.begin(), response.begin() + 16)), "68cd0ab851e51c96aabc927bebef6a1c");
}

TEST(NTLMMessagesTest, RefusesMalformedChallenges)
{
    auto good = NTLMMessages::negotiate();
    good[8] = 2;
    good.resize(48, 0);
    EXPECT_TRUE(NTLMMessages::parseChallenge(good));
    auto pastTheEnd = good;
    pastTheEnd[44] = 200; // target information said to lie past the message
    pastTheEnd[40] = 8;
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
        ASSERT_EQ(authentication != nullptr, !test.method.empty()) << test.fields[0].second;
        if (!authentication)
            continue;
        EXPECT_EQ(authentication->method(), test.method);
        EXPECT_EQ(authentication->realm(), test.realm);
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
    EXPECT_FALSE(authentication->applyCredentials({ "user\r\nX-Evil: 1", "p", {} }, message));
    EXPECT_FALSE(message.headerField("Authorization"));
    ASSERT_TRUE(authentication->applyCredentials({ "a\"b", "p", {} }, message));
    EXPECT_NE(message.headerField("Authorization")->find("username=\"a\\\"b\""), std::string::npos);
}

}
