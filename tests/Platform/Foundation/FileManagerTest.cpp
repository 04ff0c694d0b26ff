/*
 * Exercises the file helpers in a per-test home folder from the HomeTest fixture: atomic writes
 * with permission bits, reading back, copying and moving trees, listing, sizes and removal. Each
 * failing call is checked to report failure through a false result.
 */
#include "Platform/Foundation/FileManager.h"

#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::FileManager;

using FileManagerTest = HomeTest;

TEST_F(FileManagerTest, AtomicWriteReplacesWholeFilesWithTheGivenMode)
{
    auto path = home_.root() / "file.txt";
    // The longer first contents show that the second write replaces the whole file instead of
    // overwriting its start.
    ASSERT_TRUE(FileManager::writeAtomically(path, std::string_view("first version, longer"), 0600));
    ASSERT_TRUE(FileManager::writeAtomically(path, std::string_view("second"), 0600));
    EXPECT_EQ(platform::stringView(*FileManager::readFile(path)), "second");
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the permission bits are compared, so the 0600 mode must survive the replace.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The expected four entries include file.txt, so a temporary file left by either write would
    // raise the count.
    EXPECT_EQ(FileManager::contentsOfDirectory(home_.root())->size(), 4u) << "no temporary file left behind";

    // Writing under a folder that does not exist fails, and the file cannot be read afterwards.
    EXPECT_FALSE(FileManager::writeAtomically(home_.root() / "missing" / "file.txt", std::string_view("x")));
    EXPECT_FALSE(FileManager::readFile(home_.root() / "missing" / "file.txt"));
}

TEST_F(FileManagerTest, CopiesMovesListsAndRemovesFoldersAndFiles)
{
    auto folder = home_.root() / "a";
    ASSERT_TRUE(FileManager::createDirectory(folder / "inner"));
    ASSERT_TRUE(FileManager::writeAtomically(folder / "inner" / "x.bin", std::string_view("abc")));
    ASSERT_TRUE(FileManager::writeAtomically(folder / "b.txt", std::string_view("b")));

    EXPECT_TRUE(FileManager::copyItem(folder, home_.root() / "copy"));
    EXPECT_FALSE(FileManager::copyItem(folder, home_.root() / "copy")) << "refuses an existing destination";
    EXPECT_EQ(FileManager::fileSize(home_.root() / "copy" / "inner" / "x.bin"), 3u);
    // Listing gives bare names, not paths, in the order shown.
    EXPECT_EQ(
        *FileManager::contentsOfDirectory(home_.root() / "copy"), (std::vector<std::string> { "b.txt", "inner" }));

    EXPECT_TRUE(FileManager::moveItem(home_.root() / "copy", home_.root() / "moved"));
    EXPECT_FALSE(FileManager::fileExists(home_.root() / "copy"));
    EXPECT_TRUE(FileManager::isDirectory(home_.root() / "moved"));
    // Moving a source that is already gone fails.
    EXPECT_FALSE(FileManager::moveItem(home_.root() / "copy", home_.root() / "again"));

    EXPECT_TRUE(FileManager::removeItem(home_.root() / "moved"));
    // A second removal of the same path fails, and listing or sizing it then yields no value.
    EXPECT_FALSE(FileManager::removeItem(home_.root() / "moved"));
    EXPECT_FALSE(FileManager::contentsOfDirectory(home_.root() / "moved"));
    EXPECT_FALSE(FileManager::fileSize(home_.root() / "moved"));
}
