/*
 * Tests the media browser list over the shared data store. The fixture fills a fresh home with
 * five media; each case sets the list's kind, tag text or unsaved-only flag, reloads, and reads
 * back listed ids, selection answers, paths or duration-label textures. The list and the store are
 * process-wide singletons, so each list case calls reloadData after changing a filter and before
 * reading items. Item indexes follow newest-first order, so with all five listed index = 5 - id.
 * GLViewFixture supplies the current GL context the label textures need.
 */
#include "GLViewFixture.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Model/VKVideo.h"
#include "Classes/OpenGL/NXMedia.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Graphics/PixelBuffer.h"

using IDList = VKDataSource::IDList;

namespace {

platform::Image picture()
{
    auto pixels = platform::PixelBuffer::allocate(40, 30, platform::PixelFormat::RGBX);
    // Fills bytesPerRow * 30 bytes with 90, so any row padding is set as well as the 40 visible
    // pixels per row.
    std::fill(pixels->data(), pixels->data() + pixels->bytesPerRow() * 30, 90);
    return platform::Image(std::move(pixels));
}

// A library of photos 1 and 2 and video 3 (saved), photo 4 (unsaved) and video 5 (saved),
// newest first: 5, 4, 3, 2, 1. Photo 2 and video 3 are tagged "Holiday".
class NXMediaBrowserDataSourceTest : public GLViewFixture {
protected:
    // Creation order gives ids 1 to 5: photo 1, photo 2 tagged, video 3 tagged at 125.7 s, unsaved
    // photo 4, and video 5 of one hour. Base folders point under the test home first so every
    // saved file lands there.
    NXMediaBrowserDataSourceTest()
    {
        VKMediaBase::setBaseFoldersUnderDocuments(home.documents());
        savedPhoto();
        store.addTagToMedia("Holiday", savedPhoto());
        store.addTagToMedia("Holiday", savedVideo(125.7));
        store.createAndAddPhoto(picture());
        savedVideo(3600);
    }

    std::int64_t savedPhoto()
    {
        const auto mediaId = store.createAndAddPhoto(picture());
        // Saving an original is what the saved photos have and photo 4 lacks; the cases later read
        // it as saved versus unsaved.
        EXPECT_TRUE(store.getMediaforID(mediaId)->saveOriginalImage(picture()));
        return mediaId;
    }

    std::int64_t savedVideo(double duration)
    {
        // Created with duration 0; the real duration is then set and saveMedia writes it back.
        auto video = store.createAndAddVideoWithDuration(0);
        video->setDuration(duration);
        video->saveMedia();
        return video->getPrimaryID();
    }

    IDList listed() const
    {
        IDList ids;
        // Walks the list in index order, checks that each item knows its own index, and collects
        // the media ids behind the items.
        for (long i = 0; i < list.numberOfPhotos(); ++i) {
            auto item = std::dynamic_pointer_cast<NXMedia>(list.mediaAtIndex(i));
            EXPECT_EQ(item->index(), i);
            ids.push_back(item->mMedia()->getPrimaryID());
        }
        return ids;
    }

    NXMedia& item(long index) { return dynamic_cast<NXMedia&>(*list.mediaAtIndex(index)); }

    VKDataSource& store = *VKDataSource::sharedDataSource();
    NXMediaBrowserDataSource& list = *NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
};

TEST_F(NXMediaBrowserDataSourceTest, ListsTheMediaOfTheKindAndTagText)
{
    struct Case {
        int kind;
        std::optional<std::string> tag;
        IDList expected;
    };
    // Kind 0 lists all, 1 photos, 2 videos. Partial tag text 'Holi' still finds the Holiday pair,
    // while an unknown tag and kind 3 list nothing; one past the last index answers null.
    for (const auto& c : { Case { 0, {}, { 5, 4, 3, 2, 1 } }, Case { 1, {}, { 4, 2, 1 } }, Case { 2, {}, { 5, 3 } },
             Case { 0, "Holi", { 3, 2 } }, Case { 2, "Holiday", { 3 } }, Case { 1, "Work", {} }, Case { 3, {}, {} } }) {
        list.setMMediaType(c.kind);
        list.setMTagString(c.tag);
        list.reloadData();
        EXPECT_EQ(listed(), c.expected) << c.kind << " " << c.tag.value_or("");
        EXPECT_EQ(list.mediaAtIndex(list.numberOfPhotos()), nullptr);
    }
    // Back to all media with no tag, so index 0 is video 5, 1 is unsaved photo 4 and 3 is photo 2.
    // Index -1 answers null, and an item's photoSource is the list itself.
    list.setMMediaType(0);
    list.setMTagString(std::nullopt);
    list.reloadData();
    EXPECT_EQ(list.mediaAtIndex(-1), nullptr);
    EXPECT_TRUE(item(0).isVideo());
    EXPECT_FALSE(item(1).isVideo());
    EXPECT_FALSE(item(1).isSaved());
    EXPECT_TRUE(item(3).isSaved());
    EXPECT_EQ(item(3).photoSource().get(), &list);
}

TEST_F(NXMediaBrowserDataSourceTest, TheSelectionSurvivesReloadsForTheMediaStillListed)
{
    list.reloadData();
    list.updateSelectedState(item(2)); // video 3
    list.updateSelectedState(item(4)); // photo 1
    list.updateSelectedState(item(3)); // photo 2
    // A second tap on the same item deselects it, so the selection keeps 3 and 1 in the order
    // tapped.
    list.updateSelectedState(item(3));
    EXPECT_EQ(list.selectedPhotosIDs(), (IDList { 3, 1 }));

    // Photos only (4, 2, 1): video 3 drops out of the selection, while photo 1 stays selected and
    // now sits at index 2.
    list.setMMediaType(1);
    list.reloadData();
    EXPECT_EQ(list.selectedPhotosIDs(), IDList { 1 });
    EXPECT_TRUE(item(2).isSelected());
    EXPECT_FALSE(item(1).isSelected());

    // A video selected before the switch is not selected again when it comes back.
    list.setMMediaType(0);
    // Video 3 is back at index 2 but unselected; photo 1 returns to index 4, still selected.
    list.reloadData();
    EXPECT_EQ(list.selectedPhotosIDs(), IDList { 1 });
    EXPECT_FALSE(item(2).isSelected());
    EXPECT_TRUE(item(4).isSelected());

    // A reset clears both the selected count and each item's own flag.
    list.resetSelectedStates();
    EXPECT_EQ(list.numberOfSelectedMedias(), 0);
    EXPECT_FALSE(item(4).isSelected());
}

TEST_F(NXMediaBrowserDataSourceTest, AnswersWhatTheSelectionHolds)
{
    list.reloadData();
    // Photo 2 is locked so the lock questions have exactly one locked medium.
    store.getMediaforID(2)->setLockedState(true);
    struct Case {
        IDList selected;
        bool any, oneVideo, allPhotos, anyUnlocked, anyLocked, allUnsaved;
    };
    // An empty selection counts as all photos but nothing else. {3} is one video, {3,5} is two so
    // not 'only one', and {2} is the locked photo. The unsaved photo 4 alone makes all unsaved,
    // while adding saved photo 1 makes that false.
    const Case cases[] = {
        { {}, false, false, true, false, false, false },
        { { 3 }, true, true, false, true, false, false },
        { { 3, 5 }, true, false, false, true, false, false },
        { { 2 }, true, false, true, false, true, false },
        { { 4 }, true, false, true, true, false, true },
        { { 4, 1 }, true, false, true, true, false, false },
    };
    for (const auto& c : cases) {
        list.resetSelectedStates();
        for (auto mediaId : c.selected)
            list.updateSelectedState(item(5 - mediaId));
        SCOPED_TRACE(testing::PrintToString(c.selected));
        EXPECT_EQ(list.hasAtleastOneSelectedMedia(), c.any);
        EXPECT_EQ(list.hasAtleastOnlyOneSelectedVideo(), c.oneVideo);
        EXPECT_EQ(list.allSelectedMediasArePhotos(), c.allPhotos);
        EXPECT_EQ(list.hasAtleastOneSelectedUnlockedMedia(), c.anyUnlocked);
        EXPECT_EQ(list.hasAtleastOneSelectedLockedMedia(), c.anyLocked);
        EXPECT_EQ(list.allPhotosAreUnsaved(), c.allUnsaved);
    }
    // Among photos only, a selection is all photos by definition.
    list.setMMediaType(1);
    // No reload follows the switch; the selection left from the last case {4, 1} now counts as all
    // photos, and unsaved photo 4 counts as an unsaved photo.
    EXPECT_TRUE(list.allSelectedMediasArePhotos());
    EXPECT_TRUE(list.hasAtleastOneUnsavedPhoto());
}

TEST_F(NXMediaBrowserDataSourceTest, ABurstReviewKeepsItsListUntilToldToFetchAgain)
{
    // Unsaved only: photo 4 is the one medium never given an original.
    list.setMDisplayOnlyUnsavedMedias(true);
    list.reloadData();
    EXPECT_EQ(listed(), IDList { 4 });

    // The burst goes on: the list under review stays as it is...
    const auto next = store.createAndAddPhoto(picture());
    list.reloadData();
    EXPECT_EQ(listed(), IDList { 4 });
    // ...until the flag is set again.
    list.setMDisplayOnlyUnsavedMedias(true);
    list.reloadData();
    // Newest first, so the new photo's id leads.
    EXPECT_EQ(listed(), (IDList { next, 4 }));

    // After 4 is deleted from the reviewed list, the reload shows only the new photo, which still
    // counts as an unsaved photo.
    list.deleteSelectedStates({ 4 });
    list.reloadData();
    EXPECT_EQ(listed(), IDList { next });
    EXPECT_TRUE(list.hasAtleastOneUnsavedPhoto());
}

TEST_F(NXMediaBrowserDataSourceTest, PathsFollowWhatIsWritten)
{
    list.reloadData();
    // Index 1 is photo 4, which has no files yet, so both paths are empty.
    auto& unsaved = item(1);
    EXPECT_EQ(unsaved.imagePath(), std::nullopt);
    EXPECT_EQ(unsaved.thumbnailPath(), std::nullopt);
    auto record = store.getMediaforID(4);
    ASSERT_TRUE(record->saveThumbImage(picture()));
    const auto thumbnail = record->getAbsouluteThumbnailPath().string();
    // With only a thumbnail written, imagePath falls back to the thumbnail path; once an original
    // is saved it moves to the medium image path, with no reload in between.
    EXPECT_EQ(unsaved.thumbnailPath(), thumbnail);
    EXPECT_EQ(unsaved.imagePath(), thumbnail);
    ASSERT_TRUE(record->saveOriginalImage(picture()));
    EXPECT_EQ(unsaved.imagePath(), record->getMediumImagePath().string());
}

TEST(NXMediaDuration, MinutesAndSecondsOfTheRunningTime)
{
    // Minutes and seconds, truncated not rounded (59.99 → 00:59, 125.7 → 02:05); minutes go past
    // 59 and are never folded into hours (3600 → 60:00, 6001 → 100:01).
    const std::pair<double, const char*> cases[] = { { 125.7, "02:05" }, { 3600, "60:00" }, { 59.99, "00:59" },
        { 0, "00:00" }, { 6001, "100:01" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(NXMedia::durationText(seconds), text) << seconds;
}

TEST_F(NXMediaBrowserDataSourceTest, TheDurationLabelIsATextureOfItsOwnUntilUnloaded)
{
    // Videos only: video 5 at index 0, video 3 at index 1.
    list.setMMediaType(2);
    list.reloadData();
    auto& video = item(1);
    auto& textures = *CTextureManager::sharedManager();
    // The first call creates the label texture and registers it under the item's key; a second
    // call answers the same id, and the two videos use different keys.
    const int texture = video.videoDurationTextureID();
    ASSERT_NE(texture, 0);
    EXPECT_EQ(video.videoDurationTextureID(), texture);
    EXPECT_EQ(textures.textureIDWithName(video.videoDurationTextureKey()), static_cast<GLuint>(texture));
    EXPECT_NE(item(0).videoDurationTextureKey(), video.videoDurationTextureKey());

    // The label's cyan text shows on white.
    view->setMIsWhiteColor(true);
    const auto frame = drawTexture(static_cast<GLuint>(texture));
    bool textShows = false;
    // Scans for one pixel with red under 40 and blue over 230, the cyan text, on the white clear.
    for (int y = 0; y < 480 && !textShows; ++y)
        for (int x = 0; x < 320 && !textShows; ++x)
            textShows = pixel(frame, x, y)[0] < 40 && pixel(frame, x, y)[2] > 230;
    EXPECT_TRUE(textShows);

    // A reload lets go of the labels, as the items may now show other media; they come back on request.
    list.reloadData();
    EXPECT_EQ(textures.textureIDWithName(video.videoDurationTextureKey()), 0u);
    // Asking again builds a new texture registered under the same key, and unloading removes that
    // key's entry.
    ASSERT_NE(video.videoDurationTextureID(), 0);
    EXPECT_EQ(textures.textureIDWithName(video.videoDurationTextureKey()),
        static_cast<GLuint>(video.videoDurationTextureID()));
    video.unloadVideoDurationTextureID();
    EXPECT_EQ(textures.textureIDWithName(video.videoDurationTextureKey()), 0u);
}

}
