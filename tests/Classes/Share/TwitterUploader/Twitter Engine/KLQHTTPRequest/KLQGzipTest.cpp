/*
 * Checks the gzip helpers and the upload throttle. Data and files are compressed, read back, and
 * refused once their inflated size would pass the caller's cap. A compressed file must also read
 * correctly with Python's gzip module. An in-memory input stream gives short reads only while the
 * shared throttle is on for a mobile network.
 */
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQGzip.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQBandwidthThrottle.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQInputStream.h"
#include "Platform/Services/Reachability.h"
#include "Support/ExternalTools.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pelmo::test;

namespace {

TEST(KLQGzipTest, RoundTripsAndStopsAtTheCap)
{
    // The inputs are an empty string, one byte and 100000 identical bytes.
    for (const std::string text : { std::string(), std::string("a"), std::string(100000, 'z') }) {
        auto packed = KLQGzip::compressData(text);
        ASSERT_TRUE(packed);
        EXPECT_EQ(KLQGzip::uncompressZippedData(*packed, text.size()), text);
        // Skipped for the empty string, where size() - 1 would wrap to the largest size_t instead
        // of giving a cap below the input.
        if (!text.empty()) {
            EXPECT_EQ(packed->substr(0, 2), "\x1f\x8b");
            int status = 0;
            // A cap one byte under the real size must fail with tooLarge in `status`; for "a" that
            // cap is 0.
            EXPECT_FALSE(KLQGzip::uncompressZippedData(*packed, text.size() - 1, &status));
            EXPECT_EQ(status, KLQGzip::tooLarge);
            // A stream cut short is corrupt, not short.
            EXPECT_FALSE(KLQGzip::uncompressZippedData(packed->substr(0, packed->size() - 9), text.size()));
        }
    }
}

TEST(KLQGzipTest, FileFormsMatchPython)
{
    ScratchFolder folder;
    std::string text(70000, 'q');
    std::ofstream(folder / "plain", std::ios::binary) << text;
    ASSERT_EQ(KLQGzip::compressDataFromFile(folder / "plain", folder / "packed.gz"), KLQGzip::ok);
    // Python prints the inflated length, so the output must be exactly the count and a newline.
    auto unpacked = runPython(
        "import gzip,sys; print(len(gzip.open(sys.argv[1]).read()))", { (folder / "packed.gz").string() });
    EXPECT_EQ(unpacked, "70000\n");
    EXPECT_EQ(KLQGzip::uncompressZippedDataFromFile(folder / "packed.gz", folder / "again", 70000), KLQGzip::ok);
    EXPECT_EQ(readFileBytes(folder / "again").size(), 70000u);
    // With a cap of 1000 against 70000 bytes, the file form reports tooLarge as its status.
    EXPECT_EQ(KLQGzip::uncompressZippedDataFromFile(folder / "packed.gz", folder / "capped", 1000), KLQGzip::tooLarge);
}

TEST(KLQBandwidthThrottleTest, MobileNetworkLimitsEachUploadRead)
{
    auto& throttle = KLQBandwidthThrottle::shared();
    // The throttle is process-wide, so it is reset before and after to leave no state for other
    // tests.
    throttle.reset();
    // Forces reachability to WWAN so that turning WWAN throttling on takes effect at once.
    platform::Reachability::shared().setOverride(platform::NetworkStatus::ReachableViaWWAN);
    throttle.setShouldThrottleBandwidthForWWAN(true);
    EXPECT_TRUE(throttle.isBandwidthThrottled());
    auto stream = KLQInputStream::inputStreamWithData(std::string(20000, 'u'));
    char buffer[16384];
    for (int read = 0; read < 3; ++read) {
        auto count = stream->read(buffer, sizeof buffer);
        ASSERT_TRUE(count);
        EXPECT_GT(*count, 0u);
        // However large the buffer, each throttled read is held to a quarter of wwanLimit.
        EXPECT_LE(*count, KLQBandwidthThrottle::wwanLimit / 4);
    }
    throttle.setShouldThrottleBandwidthForWWAN(false);
    platform::Reachability::shared().setOverride(std::nullopt);
    EXPECT_FALSE(throttle.isBandwidthThrottled());
    // With the throttle off, one read returns all the rest: three reads of 3700 bytes each leave
    // 20000 - 11100 = 8900.
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 20000u - 3 * 3700);
    throttle.reset();
}

}
