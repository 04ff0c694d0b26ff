/*
 * Checks the text LibrarySummary prints for a store filled in a fresh home: a header with the
 * counts, one line per medium with the newest first, then the full tag list. SetUp registers the
 * default settings and points the media base folders at the documents directory before each test,
 * so records and their files land in the test's home.
 */
#include "App/LibrarySummary.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Services/Device.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <sstream>

class LibrarySummaryTest : public HomeTest {
protected:
    void SetUp() override
    {
        VKDefaultSettings::registerDefaults();
        VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
    }
};

TEST_F(LibrarySummaryTest, ListsEveryMediumWithItsStateLocationAndTags)
{
    auto store = VKDataSource::sharedDataSource();
    auto picture = platform::BitmapContext::create(640, 480)->makeImage();
    // The geotag's values, 48.5 and 2.25, come back unchanged as the printed location.
    auto photoId = store->createAndAddPhotoWithGeoTag(*picture, 48.5, 2.25);
    auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(photoId));
    ASSERT_TRUE(photo->saveMediumImage(*picture));
    ASSERT_TRUE(photo->saveOriginalImage(*picture));
    store->addTagToMedia("Holiday", photoId);
    store->addTagToMedia("Beach", photoId);
    // The video is created with no duration and given 12.5 s afterwards; the summary prints the
    // later value.
    auto video = store->createAndAddVideoWithDuration(0);
    video->setDuration(12.5);
    video->setLockedState(true);

    std::ostringstream out;
    ASSERT_TRUE(LibrarySummary::print(out));
    // Ids rise with each medium, so the video (id 2) is listed before the photo (id 1); Holiday is
    // already in the tag list, so only Beach is appended at its end.
    EXPECT_EQ(out.str(),
        "Library " + (platform::Paths::documentsDirectory() / "PhotoLibrary").string()
            + ": 2 media (1 photos, 1 videos)\n"
              "  2  video 12.5 s  0 x 0 points  not saved  locked  no location\n"
              "  1  photo  427 x 320 points  saved  unlocked  at 48.5, 2.25  tags: Holiday, Beach\n"
              "Tags: Family, Friends, Holiday, Nature, Party, Pets, Work, Beach\n");
}

// On a screen of scale 2 the medium picture has twice the pixels; the size stays in points.
TEST_F(LibrarySummaryTest, AtScaleTwoThePictureSizeIsStillInPoints)
{
    // The scale is set back before any assertion, so a failing check cannot leave it at 2 for
    // later tests.
    platform::Device::current().setScreenScale(2.0);
    auto store = VKDataSource::sharedDataSource();
    auto picture = platform::BitmapContext::create(960, 1280)->makeImage();
    auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(store->createAndAddPhoto(*picture)));
    const bool saved = photo->saveMediumImage(*picture);
    std::ostringstream out;
    const bool printed = LibrarySummary::print(out);
    platform::Device::current().setScreenScale(1.0);
    ASSERT_TRUE(saved && printed);
    EXPECT_NE(out.str().find("  1  photo  320 x 427 points  "), std::string::npos) << out.str();
}
