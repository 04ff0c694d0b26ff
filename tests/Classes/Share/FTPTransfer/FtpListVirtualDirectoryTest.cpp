/*
 * Checks FtpListVirtualDirectory, which renders a documents folder as an FTP listing, with each
 * line ending in CR LF. It also checks the helpers that turn mode bits into a 16-character bit
 * string and then into permission letters. `lines` splits a listing and requires the CR on each
 * line. `columns` checks the fixed-width layout and reduces a line to mode, count, size and name,
 * so expectations need not match owner, group or date.
 */
#include "Classes/Share/FTPTransfer/FtpListVirtualDirectory.h"

#include "Support/SharedLibraryFixture.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Splits at LF and strips the CR that each line must end with before it.
std::vector<std::string> lines(const std::string& listing)
{
    std::vector<std::string> result;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
        line.pop_back();
        result.push_back(line);
    }
    return result;
}

// Clients that read a listing by columns find each field at the same place on every line.
std::string columns(const std::string& line)
{
    std::smatch match;
    // Fields are a ten-character mode starting with - or d, a 5-wide count, owner and group, a
    // 10-wide size, a month-day-time date, then the name.
    std::regex layout("([-d][-rwx]{9}) ([ 0-9]{5}) ([^ ]| .{10}[^ ]) ([^ ]| .{10}[^ ]) ([ 0-9]{10}) ([A-Z][a-z]{2} "
                      "\\d{2} \\d{2}:\\d{2}) (.+)");
    // The length checks reject the one-character alternative, so owner and group must each fill
    // exactly 12 characters.
    if (!std::regex_match(line, match, layout) || match.length(3) != 12 || match.length(4) != 12)
        return "bad layout: " + line;
    // Numbers are right-aligned, so leading spaces are dropped; "    3" becomes "3".
    auto trimmed = [](std::string text) { return text.erase(0, text.find_first_not_of(' ')); };
    // Keeps mode, count, size and name; for example "-rw-r--r-- 1 <photo size> 1.jpg".
    return match[1].str() + " " + trimmed(match[2]) + " " + trimmed(match[5]) + " " + match[7].str();
}

// Each case gets a fresh home whose documents hold the fixture: Photos with media 1 and 4, Videos
// with medium 3.
class FtpListVirtualDirectoryTest : public HomeTest {
protected:
    fs::path documents = home_.documents();
    SharedLibraryFixture library { documents };
};

}

TEST_F(FtpListVirtualDirectoryTest, TheRootShowsTheMediaFoldersWithTheirMediaCounted)
{
    // Folder modes are set so the expected letters are known: 0755 reads rwxr-xr-x, 0750 reads
    // rwxr-x---.
    fs::permissions(documents / "Photos", fs::perms(0755));
    fs::permissions(documents / "Videos", fs::perms(0750));
    // Removing the only medium in Videos drops its count to 1, while Photos with two media counts
    // 3.
    fs::remove_all(documents / "Videos" / "3");
    auto root = lines(FtpListVirtualDirectory(documents, library));
    ASSERT_EQ(root.size(), 2u);
    EXPECT_TRUE(std::regex_match(columns(root[0]), std::regex("drwxr-xr-x 3 \\d+ Photos"))) << root[0];
    EXPECT_TRUE(std::regex_match(columns(root[1]), std::regex("drwxr-x--- 1 \\d+ Videos"))) << root[1];

    // A media folder that no longer exists is left out of the root.
    fs::remove_all(documents / "Videos");
    root = lines(FtpListVirtualDirectory(documents, library));
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0].substr(root[0].size() - 7), " Photos");

    // Only the documents root and its media folders list anything. A medium's own folder, another
    // folder name and the home root all give an empty listing.
    for (const fs::path& other : { documents / "Photos" / "1", documents / "Recordings", home_.root() })
        EXPECT_EQ(FtpListVirtualDirectory(other, library), "") << other;
}

TEST_F(FtpListVirtualDirectoryTest, EachSharedMediumIsDescribedByItsOriginal)
{
    // The original's mode becomes the medium's permission letters.
    fs::permissions(documents / "Photos/1/original.jpg", fs::perms(0644));
    fs::remove(documents / "Photos/4/original.jpg");
    auto photos = lines(FtpListVirtualDirectory(documents / "Photos", library));
    ASSERT_EQ(photos.size(), 2u);
    // A medium whose stored file has gone still shows, as an empty file of no one.
    EXPECT_EQ(photos[0], "----------     1            -            -          0 Jan 01 00:00 4.jpg");
    // The size column is the byte length of the fixture's photo.
    EXPECT_EQ(columns(photos[1]), "-rw-r--r-- 1 " + std::to_string(library.photo.size()) + " 1.jpg");

    auto videos = lines(FtpListVirtualDirectory(documents / "Videos", library));
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        columns(videos[0]), std::regex("-[-rwx]{9} 1 " + std::to_string(library.video.size()) + " 3.mov")))
        << videos[0];
}

TEST(FtpPermissionLetters, ReadTheLowNineBitsAsLetters)
{
    // 0100644 in 16 bits is the file-type bit, then 110 100 100 for 644.
    EXPECT_EQ(FtpPermissionBitsText(0100644), "1000000110100100");
    EXPECT_EQ(FtpPermissionLetters(FtpPermissionBitsText(0755)), "rwxr-xr-x");
    EXPECT_EQ(FtpPermissionLetters(FtpPermissionBitsText(0644)), "rw-r--r--");
    // The bit of 01777 above the low nine is not read, so the letters are all rwx.
    EXPECT_EQ(FtpPermissionLetters(FtpPermissionBitsText(01777)), "rwxrwxrwx");
}
