/*
 * Checks that the shared credential storage keeps a Permanent credential across a simulated
 * restart but drops a ForSession one, and that it finds, replaces and removes credentials per
 * protection space. Realm and the proxy flag are part of that key. The tests also check that a
 * password lands only in a file named for credentials with owner-only permissions. preferencesText
 * joins every preferences file as name:contents, so one search covers everything the storage wrote
 * there.
 */
#include "Platform/Foundation/HTTPCredentialStorage.h"
#include "Platform/Foundation/Paths.h"

#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace {

class HTTPCredentialStorageTest : public HomeTest {
protected:
    std::string preferencesText()
    {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator(Paths::preferencesDirectory())) {
            std::ostringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            // A file's text follows its name and a colon directly, so a search for ":ann" matches
            // only text at the very start of a file.
            all += entry.path().filename().string() + ":" + text.str();
        }
        return all;
    }

    // The two spaces differ only in the last flag, which shows that a proxy and a server on the
    // same host, port and realm are kept apart.
    const HTTPProtectionSpace server_ { "127.0.0.1", 8080, "http", "realm", false };
    const HTTPProtectionSpace proxy_ { "127.0.0.1", 8080, "http", "realm", true };
};

TEST_F(HTTPCredentialStorageTest, KeepsPermanentOnesPrivatelyAcrossARestart)
{
    auto& storage = HTTPCredentialStorage::shared();
    ASSERT_TRUE(storage.setDefaultCredential(
        { "ann", "s3cret-pass", "CORP" }, server_, HTTPCredentialStorage::Persistence::Permanent));
    ASSERT_TRUE(storage.setDefaultCredential(
        { "bob", "session-pass", {} }, proxy_, HTTPCredentialStorage::Persistence::ForSession));
    TestHome::simulateRestart();

    EXPECT_EQ(storage.defaultCredential(server_), (HTTPCredentials { "ann", "s3cret-pass", "CORP" }));
    // The ForSession credential is gone after the restart.
    EXPECT_FALSE(storage.defaultCredential(proxy_)) << "a session credential outlived its session";
    auto other = server_;
    other.realm = "other";
    // A change of realm alone is enough for the lookup to miss.
    EXPECT_FALSE(storage.defaultCredential(other));

    // Only the private credentials file holds the password, and nobody else may read it.
    ASSERT_NE(preferencesText().find("s3cret-pass"), std::string::npos);
    // Every file that holds the password must be a credentials file readable and writable by its
    // owner only.
    for (const auto& entry : std::filesystem::directory_iterator(Paths::preferencesDirectory())) {
        std::ostringstream contents;
        contents << std::ifstream(entry.path()).rdbuf();
        if (contents.str().find("s3cret-pass") == std::string::npos)
            continue;
        EXPECT_NE(entry.path().filename().string().find("credentials"), std::string::npos);
        EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(HTTPCredentialStorageTest, ReplacesAndRemovesBySpace)
{
    auto& storage = HTTPCredentialStorage::shared();
    using enum HTTPCredentialStorage::Persistence;
    ASSERT_TRUE(storage.setDefaultCredential({ "old", "1", {} }, server_, Permanent));
    ASSERT_TRUE(storage.setDefaultCredential({ "new", "2", {} }, server_, ForSession));
    EXPECT_EQ(storage.defaultCredential(server_)->user, "new");
    TestHome::simulateRestart();
    // Setting a session credential over a permanent one also removed the stored copy, so nothing
    // comes back after the restart.
    EXPECT_FALSE(storage.defaultCredential(server_)) << "the replaced permanent one came back";

    ASSERT_TRUE(storage.setDefaultCredential({ "ann", "1", {} }, server_, Permanent));
    ASSERT_TRUE(storage.setDefaultCredential({ "pat", "2", {} }, proxy_, Permanent));
    // Removing by server_ must leave the proxy credential, which shares host, port, scheme and
    // realm with it.
    ASSERT_TRUE(storage.removeCredential(server_));
    EXPECT_FALSE(storage.defaultCredential(server_));
    EXPECT_EQ(storage.defaultCredential(proxy_)->user, "pat");
    EXPECT_EQ(preferencesText().find(":ann"), std::string::npos);
}

}
