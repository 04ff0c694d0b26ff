#include "Classes/Share/WiFiSharing/HTTPThumbnailCache.h"

#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int side = 128;

std::string rawThumbnail(unsigned char seed)
{
    std::string raw(side * side * 3, '\0');
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char>((i * 7 + seed) % 251);
    return raw;
}

// The BMP pixels of a raw thumbnail, worked out pixel by pixel: bottom row first, blue first.
std::string bmpPixels(const std::string& raw)
{
    std::string pixels;
    for (int row = side - 1; row >= 0; --row)
        for (int x = 0; x < side; ++x)
            for (int channel = 2; channel >= 0; --channel)
                pixels += raw[static_cast<std::size_t>((row * side + x) * 3 + channel)];
    return pixels;
}

std::string bytesOf(const clients::Bytes& image)
{
    return std::string(image.view());
}

class HTTPThumbnailCacheTest : public HomeTest {
protected:
    fs::path write(const std::string& name, const std::string& raw)
    {
        fs::path path = home_.root() / name;
        std::ofstream(path, std::ios::binary) << raw;
        return path;
    }

    std::optional<clients::Bytes> bmpFor(const fs::path& path)
    {
        auto file = clients::FileDescriptor::openForReading(path);
        return file ? cache.bmpFor(*file) : std::nullopt;
    }

    HTTPThumbnailCache cache;
};

}

// A reply may still be sending an image the cache has let go, so an image handed out must keep
// its bytes however many images come after it, and after the cache is cleared.
TEST_F(HTTPThumbnailCacheTest, AnImageHandedOutKeepsItsBytesWhileLaterImagesComeAndGo)
{
    const std::string first = rawThumbnail(1);
    const std::string other = rawThumbnail(2);
    auto firstPath = write("first.raw", first);
    auto otherPath = write("other.raw", other);
    auto firstImage = bmpFor(firstPath);
    ASSERT_TRUE(firstImage);
    ASSERT_EQ(firstImage->size(), 54u + first.size());
    const std::string firstBytes = bytesOf(*firstImage);
    EXPECT_EQ(firstBytes.substr(0, 2), "BM");
    EXPECT_EQ(firstBytes.substr(54), bmpPixels(first));

    // Each new modification time makes a new entry: enough of them fill the cache twice over.
    for (std::size_t n = 1; n <= 2 * HTTPThumbnailCache::capacity; ++n) {
        const timespec times[2] = { { 0, UTIME_OMIT }, { static_cast<time_t>(1000000 + n), 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, otherPath.c_str(), times, 0), 0);
        auto image = bmpFor(otherPath);
        ASSERT_TRUE(image);
        if (n % 100 == 0) {
            EXPECT_EQ(bytesOf(*image).substr(54), bmpPixels(other));
        }
    }
    EXPECT_EQ(bytesOf(*firstImage), firstBytes);
    auto again = bmpFor(firstPath);
    ASSERT_TRUE(again);
    EXPECT_EQ(bytesOf(*again), firstBytes);

    cache.clear();
    EXPECT_EQ(bytesOf(*firstImage), firstBytes);
}
