#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Support/ConsoleCapture.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::UserDefaults;
using platform::Value;

namespace {

std::filesystem::path settingsFile()
{
    return platform::Paths::preferencesDirectory() / (platform::Bundle::main().bundleIdentifier() + ".plist");
}

std::filesystem::path credentialsFile()
{
    return platform::Paths::preferencesDirectory()
        / (platform::Bundle::main().bundleIdentifier() + ".credentials.plist");
}

std::optional<platform::Data> bytesOf(const std::filesystem::path& path)
{
    return platform::FileManager::readFile(path);
}

std::filesystem::path asideOf(const std::filesystem::path& file, const std::string& suffix = ".unreadable")
{
    auto aside = file;
    aside += suffix;
    return aside;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

platform::Dictionary fileContents(const std::filesystem::path& path)
{
    auto value = platform::PropertyList::readFile(path);
    return value && value->dictionary() ? *value->dictionary() : platform::Dictionary();
}

}

using UserDefaultsTest = HomeTest;

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUnwrittenKeysAndAreNeverSaved)
{
    auto& defaults = UserDefaults::standard();
    defaults.registerDefaults({ { "Limit", Value::fromShort(3) }, { "Name", Value("x") } });
    EXPECT_EQ(defaults.objectForKey("Limit"), Value::fromShort(3));
    EXPECT_TRUE(defaults.objectForKey("Unknown").isNull());
    EXPECT_FALSE(defaults.stringForKey("Unknown"));

    defaults.setObjectForKey(Value::fromShort(7), "Limit");
    EXPECT_EQ(defaults.integerForKey("Limit"), 7);
    ASSERT_TRUE(defaults.synchronize());
    auto saved = fileContents(settingsFile());
    EXPECT_EQ(saved.keys(), std::vector<std::string> { "Limit" });

    defaults.removeObjectForKey("Limit");
    EXPECT_EQ(defaults.integerForKey("Limit"), 3);
}

TEST_F(UserDefaultsTest, ValuesSurviveARestart)
{
    auto& defaults = UserDefaults::standard();
    defaults.setBoolForKey(true, "ShouldFollow");
    defaults.setIntegerForKey(42, "LaunchCount");
    defaults.setFloatForKey(1.5f, "CurrentApplicationVersionNumber");
    defaults.setObjectForKey(Value(platform::Array { Value("Family"), Value("Work") }), "SelectedTags");
    defaults.setObjectForKey(Value(platform::Dictionary { { "DateRed", Value(1.0f) } }), "DateColor");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(modeOf(settingsFile()), 0600u);

    TestHome::simulateRestart();
    EXPECT_TRUE(defaults.boolForKey("ShouldFollow"));
    EXPECT_EQ(defaults.integerForKey("LaunchCount"), 42);
    EXPECT_FLOAT_EQ(defaults.floatForKey("CurrentApplicationVersionNumber"), 1.5f);
    EXPECT_EQ(defaults.arrayForKey("SelectedTags")->size(), 2u);
    EXPECT_FLOAT_EQ(defaults.dictionaryForKey("DateColor")->get("DateRed").floatValue(), 1.0f);
}

TEST_F(UserDefaultsTest, ChangesAreSavedSoonAfterwardsWithoutSynchronize)
{
    platform::VirtualClock clock;
    auto& defaults = UserDefaults::standard();
    defaults.setBoolForKey(true, "GridlineState");
    defaults.setBoolForKey(true, "TagState");
    EXPECT_FALSE(fileContents(settingsFile()).contains("GridlineState"));
    platform::RunLoop::main().runFor(10);
    EXPECT_EQ(fileContents(settingsFile()).size(), 2u);

    defaults.setBoolForKey(false, "TagState");
    platform::RunLoop::main().runFor(10);
    EXPECT_EQ(fileContents(settingsFile()).get("TagState"), Value(false)) << "a later change is saved too";
}

TEST_F(UserDefaultsTest, ValuesSurviveAKillRightAfterSynchronize)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto& defaults = UserDefaults::standard();
        defaults.setObjectForKey(Value::fromLong(1234), "DocumentKey");
        defaults.setObjectForKey(Value("token"), "TAT");
        if (!defaults.synchronize())
            _exit(3);
        ::kill(::getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    TestHome::simulateRestart();
    EXPECT_EQ(UserDefaults::standard().integerForKey("DocumentKey"), 1234);
    EXPECT_EQ(UserDefaults::standard().stringForKey("TAT"), "token");
}

TEST_F(UserDefaultsTest, SecretsLiveOnlyInThePrivateCredentialsFile)
{
    auto& defaults = UserDefaults::standard();
    const char* secrets[] = { "FlickrAuthToken", "PicasaPassword", "YTUserPassword", "TAT", "FBSessionSecret" };
    for (const char* key : secrets)
        defaults.setObjectForKey(Value(std::string("secret-") + key), key);
    defaults.setObjectForKey(Value("someone"), "PicasaUsername");
    ASSERT_TRUE(defaults.synchronize());

    auto settings = platform::FileManager::readFile(settingsFile());
    ASSERT_TRUE(settings);
    EXPECT_EQ(platform::stringView(*settings).find("secret-"), std::string_view::npos);
    EXPECT_TRUE(fileContents(settingsFile()).contains("PicasaUsername"));
    auto credentials = fileContents(credentialsFile());
    EXPECT_EQ(credentials.size(), std::size(secrets));
    EXPECT_EQ(modeOf(credentialsFile()), 0600u);

    TestHome::simulateRestart();
    EXPECT_EQ(defaults.stringForKey("TAT"), "secret-TAT");
    defaults.removeObjectForKey("TAT");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(fileContents(credentialsFile()).contains("TAT"));
}

TEST_F(UserDefaultsTest, ConcurrentWritersAndReadersKeepEveryValue)
{
    auto& defaults = UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            std::string key = "Counter" + std::to_string(t);
            for (int i = 1; i <= 500; ++i) {
                defaults.setIntegerForKey(i, key);
                EXPECT_EQ(defaults.integerForKey(key), i);
                if (i % 100 == 0)
                    EXPECT_TRUE(defaults.synchronize());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    TestHome::simulateRestart();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(defaults.integerForKey("Counter" + std::to_string(t)), 500);
}

// One value that the file could not hold used to make the whole file unreadable at the next
// launch, and with it every setting, the lock password and every account secret.
TEST_F(UserDefaultsTest, TextAFileCannotHoldIsRefusedAndEverythingElseSurvivesARestart)
{
    auto& defaults = UserDefaults::standard();
    defaults.setIntegerForKey(7, "TimerLimit");
    ASSERT_TRUE(defaults.setObjectForKey(Value("pbkdf2-sha256$1$c2FsdA==$aGFzaA=="), "Password"));
    ASSERT_TRUE(defaults.setObjectForKey(Value("secret"), "TwitterConsumerKey"));
    ASSERT_TRUE(defaults.setObjectForKey(Value("\xC2\xA9 Ann"), "CopyrightText"));
    const std::string bad[] = { "a\x80" "b", "a\xFF" "b", "\xC0\xAF", "\xED\xA0\x80", "a\xE2\x82", "a\x01" "b",
        "\xEF\xBF\xBE" };
    for (const auto& text : bad) {
        SCOPED_TRACE(testing::PrintToString(text));
        for (const char* key : { "CopyrightText", "TwitterConsumerKey" })
            EXPECT_FALSE(defaults.setObjectForKey(Value(text), key));
        EXPECT_FALSE(defaults.setObjectForKey(Value(platform::Array { Value(text) }), "SelectedTags"));
        EXPECT_FALSE(defaults.setObjectForKey(Value(1), text)) << "a key is text in the file too";
    }
    EXPECT_EQ(defaults.stringForKey("CopyrightText"), "\xC2\xA9 Ann") << "a refused value changes nothing";
    ASSERT_TRUE(defaults.synchronize());

    TestHome::simulateRestart();
    EXPECT_EQ(defaults.integerForKey("TimerLimit"), 7);
    EXPECT_EQ(defaults.stringForKey("Password"), "pbkdf2-sha256$1$c2FsdA==$aGFzaA==");
    EXPECT_EQ(defaults.stringForKey("TwitterConsumerKey"), "secret");
    EXPECT_EQ(defaults.stringForKey("CopyrightText"), "\xC2\xA9 Ann");
}

// A file that cannot be read used to become an empty dictionary, written back at the next save.
TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsKeptAsideByteForByteAndSaidOnce)
{
    auto& defaults = UserDefaults::standard();
    defaults.setIntegerForKey(7, "TimerLimit");
    ASSERT_TRUE(defaults.setObjectForKey(Value("secret"), "TAT"));
    ASSERT_TRUE(defaults.synchronize());
    const auto whole = bytesOf(settingsFile());
    ASSERT_TRUE(whole);
    const platform::Data half(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(whole->size() / 2));
    ASSERT_TRUE(platform::FileManager::writeAtomically(settingsFile(), half, 0600));
    const auto garbage = platform::dataFromString("<plist version=\"1.0\"><dict><key>TAT</key><string>a\xFF");
    ASSERT_TRUE(platform::FileManager::writeAtomically(credentialsFile(), garbage, 0600));

    pelmo::test::ConsoleCapture console;
    TestHome::simulateRestart();
    EXPECT_EQ(defaults.integerForKey("TimerLimit"), 0);
    EXPECT_FALSE(defaults.stringForKey("TAT"));
    defaults.setIntegerForKey(4, "BurstModeLimit");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.integerForKey("BurstModeLimit"), 4);
    EXPECT_EQ(bytesOf(asideOf(settingsFile())), half);
    EXPECT_EQ(bytesOf(asideOf(credentialsFile())), garbage);
    EXPECT_EQ(fileContents(settingsFile()).keys(), std::vector<std::string> { "BurstModeLimit" });
    EXPECT_EQ(occurrences(console.error(), asideOf(settingsFile()).string()), 1u) << console.error();
    EXPECT_EQ(occurrences(console.error(), asideOf(credentialsFile()).string()), 1u) << console.error();

    ASSERT_TRUE(platform::FileManager::writeAtomically(settingsFile(), std::string_view("not a plist"), 0600));
    TestHome::simulateRestart();
    EXPECT_EQ(defaults.integerForKey("BurstModeLimit"), 0);
    EXPECT_EQ(bytesOf(asideOf(settingsFile())), half) << "an earlier file kept aside is never replaced";
    EXPECT_EQ(bytesOf(asideOf(settingsFile(), ".unreadable-2")), platform::dataFromString("not a plist"));
}
