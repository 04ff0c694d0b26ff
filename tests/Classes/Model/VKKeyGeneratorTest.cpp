/*
 * Checks how the store numbers new media: each takes one more than the last id kept under
 * VKSettingsKeys::DocumentKey in the standard user defaults. When the library opens, a setting
 * below the highest ID in Photos, or at the int64 maximum, gives way to that ID. The fixture's
 * store() and relaunch() open and reopen the library over the same files, so a test can change the
 * setting or the rows between launches. documentKey() reads the persisted value back.
 */
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "MediaFixture.h"
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::UserDefaults;

class VKKeyGeneratorTest : public MediaFixture {
protected:
    static std::int64_t documentKey() { return UserDefaults::standard().integerForKey(VKSettingsKeys::DocumentKey); }
};

TEST_F(VKKeyGeneratorTest, FreshLibraryStartsAtOne)
{
    EXPECT_EQ(store()->createAndAddPhoto(photo(8, 8)), 1);
    EXPECT_EQ(documentKey(), 1);
}

TEST_F(VKKeyGeneratorTest, CountingContinuesAboveTheDatabaseWhenTheSettingFellBehind)
{
    // store() creates the Photos table before the row goes in, and relaunch makes the next store()
    // read afresh the setting written in between.
    store();
    sql("INSERT INTO Photos (ID, SaveState) VALUES (57, 2);");
    relaunch();
    UserDefaults::standard().setObjectForKey(platform::Value::fromLong(41), VKSettingsKeys::DocumentKey);
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    auto library = store();
    EXPECT_EQ(documentKey(), 57) << "the database's highest id is taken over at once";
    EXPECT_EQ(library->createAndAddPhoto(photo(8, 8)), 58);
    EXPECT_EQ(documentKey(), 58);
}

// A last id that no count reaches (a settings file written elsewhere) would overflow at the next.
TEST_F(VKKeyGeneratorTest, ALastIdOutOfRangeStartsAgainAboveTheDatabase)
{
    UserDefaults::standard().setObjectForKey(
        platform::Value::fromLong(std::numeric_limits<std::int64_t>::max()), VKSettingsKeys::DocumentKey);
    EXPECT_EQ(store()->createAndAddPhoto(photo(8, 8)), 1);
}

TEST_F(VKKeyGeneratorTest, IdsStayUniqueAcrossThreads)
{
    auto library = store();
    std::vector<std::vector<std::int64_t>> handedOut(6);
    std::vector<std::thread> threads;
    for (auto& ids : handedOut) {
        threads.emplace_back([&library, &ids] {
            for (int i = 0; i < 40; ++i)
                ids.push_back(library->createAndAddVideoWithDuration(0)->getPrimaryID());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::vector<std::int64_t> all;
    for (const auto& ids : handedOut)
        all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    // Six threads of 40 give 240 ids; sorted, with no equal neighbours and a span from 1 to 240,
    // they must be exactly 1 to 240.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), 240);
    EXPECT_EQ(documentKey(), 240);
    EXPECT_EQ(sql("SELECT COUNT(*), MAX(ID) FROM Photos;"), "240|240\n");
}

TEST_F(VKKeyGeneratorTest, HandedOutIdSurvivesAKillRightAfterIt)
{
    store()->createAndAddPhoto(photo(8, 8));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child takes id 2, after the photo above, and reports it through the pipe. It then waits
    // in pause() so that only SIGKILL ends it, and _exit keeps the test framework's teardown from
    // running in the child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto mediaId = VKDataSource::sharedDataSource()->createAndAddVideoWithDuration(0)->getPrimaryID();
        (void)!write(ready[1], &mediaId, sizeof mediaId);
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, read returns 0 rather than blocking if the
    // child dies before writing, so the assertion fails instead of hanging.
    close(ready[1]);
    std::int64_t mediaId = 0;
    ASSERT_EQ(read(ready[0], &mediaId, sizeof mediaId), static_cast<ssize_t>(sizeof mediaId));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);

    EXPECT_EQ(mediaId, 2);
    relaunch();
    EXPECT_EQ(documentKey(), 2);
    EXPECT_EQ(store()->createAndAddPhoto(photo(8, 8)), 3);
}
