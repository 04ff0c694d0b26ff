/*
 * Checks the hash, HMAC and PBKDF2 helpers against fixed known answers rendered as lowercase hex,
 * then whole-content comparison, Base64 round trips, random bytes and UUID strings. Failed Base64
 * decoding is seen as a false result, and PBKDF2 with zero iterations gives empty data.
 */
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/SecureRandom.h"

#include <gtest/gtest.h>

using platform::Base64;
using platform::Digest;

TEST(Digest, MatchesPublishedVectors)
{
    EXPECT_EQ(Digest::hex(Digest::md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest::hex(Digest::sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Digest::hex(Digest::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest::hex(Digest::hmacSha1("Jefe", "what do ya want for nothing?")),
        "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    auto salt = platform::dataFromString("salt");
    EXPECT_EQ(Digest::hex(Digest::pbkdf2Sha256("password", salt, 2, 32)),
        "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    // Zero iterations is refused with empty output instead of a key.
    EXPECT_TRUE(Digest::pbkdf2Sha256("password", salt, 0, 32).empty());
}

TEST(Digest, ConstantTimeEqualComparesWholeContents)
{
    auto a = platform::dataFromString("abcd");
    EXPECT_TRUE(Digest::constantTimeEqual(a, platform::dataFromString("abcd")));
    EXPECT_FALSE(Digest::constantTimeEqual(a, platform::dataFromString("abce")));
    // Inputs of different length compare unequal, even when one is a prefix of the other.
    EXPECT_FALSE(Digest::constantTimeEqual(a, platform::dataFromString("abc")));
}

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    const std::pair<const char*, const char*> table[] = { { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" },
        { "foo", "Zm9v" }, { "foob", "Zm9vYg==" }, { "foobar", "Zm9vYmFy" } };
    for (auto [plain, encoded] : table) {
        EXPECT_EQ(Base64::encode(std::string_view(plain)), encoded);
        EXPECT_EQ(Base64::decode(encoded), platform::dataFromString(plain));
    }
    // Spaces, tabs and newlines are skipped while decoding.
    EXPECT_EQ(Base64::decode(" Zm9v\n YmFy\t"), platform::dataFromString("foobar"));
    // Rejected: a character outside the alphabet, a lone character, data after padding and three
    // padding characters.
    for (const char* bad : { "Zm9v!", "Z", "Zg==Zg==", "Zm9vY===" })
        EXPECT_FALSE(Base64::decode(bad)) << bad;
}

TEST(SecureRandom, GivesFreshBytesAndVersion4Uuids)
{
    EXPECT_EQ(platform::SecureRandom::bytes(16).size(), 16u);
    // Two 16-byte draws that differ is what the test takes as fresh.
    EXPECT_NE(platform::SecureRandom::bytes(16), platform::SecureRandom::bytes(16));
    std::string uuid = platform::SecureRandom::uuidString();
    ASSERT_EQ(uuid.size(), 36u);
    for (std::size_t i : { 8, 13, 18, 23 })
        EXPECT_EQ(uuid[i], '-') << uuid;
    // Position 14 holds the version digit, and position 19 holds the variant, one of 8, 9, A or B;
    // all hex letters are uppercase.
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string("89AB").find(uuid[19]), std::string::npos) << uuid;
    EXPECT_EQ(uuid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << uuid;
}
