#include "Clients/OAuthSigner.h"

#include <gtest/gtest.h>

// The worked example of RFC 5849 (section 1.2, signing the photo request): the signature covers
// the query's parameters and the oauth_ ones, sorted and escaped.
TEST(OAuthSigner, SignsTheWorkedExampleOfTheStandard)
{
    OAuthSigner signer("dpf43f3p2l4k3l03", "kd94hf93k423kf44");
    signer.setToken(OAuthToken { "nnch734d00sl2jdk", "pfkkdhi9sl3r4s00" });
    const OAuthSigner::Parameters parameters = { { "oauth_consumer_key", "dpf43f3p2l4k3l03" },
        { "oauth_token", "nnch734d00sl2jdk" }, { "oauth_signature_method", "HMAC-SHA1" },
        { "oauth_timestamp", "1191242096" }, { "oauth_nonce", "kllo9940pd9333jh" }, { "oauth_version", "1.0" },
        { "file", "vacation.jpg" }, { "size", "original" } };
    EXPECT_EQ(signer.signature("GET", "http://photos.example.net/photos?file=vacation.jpg&size=original", parameters),
        "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
}

TEST(OAuthSigner, TokensFromReplyBodiesAndEscaping)
{
    auto token = OAuthToken::fromHTTPResponseBody("oauth_token=a%2Bb&oauth_token_secret=s+1&user_id=9");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->key, "a+b");
    EXPECT_EQ(token->secret, "s 1");
    EXPECT_FALSE(OAuthToken::fromHTTPResponseBody("oauth_token=a"));
    EXPECT_FALSE(OAuthToken::fromHTTPResponseBody(""));
    EXPECT_EQ(OAuthSigner::encode("a b&c=d~é"), "a%20b%26c%3Dd~%C3%A9");
}

// Two headers for the same request differ in nonce, so a replay of one is told apart.
TEST(OAuthSigner, EachHeaderHasItsOwnNonce)
{
    OAuthSigner signer("key", "secret");
    auto first = signer.authorizationHeader("POST", "https://127.0.0.1/x");
    auto second = signer.authorizationHeader("POST", "https://127.0.0.1/x");
    EXPECT_TRUE(first.starts_with("OAuth "));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("oauth_token"), std::string::npos);
}
