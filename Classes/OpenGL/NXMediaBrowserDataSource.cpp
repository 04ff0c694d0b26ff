/*
 * Keeps the browser's current list. reloadData reads the ids for the current filter, stores them,
 * and reuses one item per position, growing or shrinking the item vector to match. The selection
 * is held as the selected records themselves, in the order they were selected. A reload keeps
 * those still listed, toggling and reset keep the item flags and that list in step, and the
 * selection queries read only that list. The unsaved-only mode works from the stored id list,
 * which deleteSelectedStates trims and setMDisplayOnlyUnsavedMedias clears.
 */
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/OpenGL/NXMedia.h"
#include "Platform/Foundation/Singleton.h"

#include <algorithm>

std::shared_ptr<NXMediaBrowserDataSource> NXMediaBrowserDataSource::sharedMediaBrowserDataSource()
{
    static platform::Singleton<NXMediaBrowserDataSource> instance;
    // The constructor is private, so the factory builds the object with new. Owning it through a
    // shared_ptr is what lets weak_from_this hand each item a link back.
    return instance.get([] { return std::shared_ptr<NXMediaBrowserDataSource>(new NXMediaBrowserDataSource()); });
}

NXMediaBrowserDataSource::IDList NXMediaBrowserDataSource::currentIDs()
{
    auto& store = *VKDataSource::sharedDataSource();
    // In unsaved-only mode the stored list wins, so ids removed by deleteSelectedStates stay
    // removed across reloads. The store is asked only when that list has been cleared.
    if (mDisplayOnlyUnsavedMedias_) {
        if (auto current = mVKMedias())
            return *current;
        return store.getUnsavedMedias();
    }
    // With tag text set, the store filters by tag and kind. A store answer of none becomes an
    // empty list.
    auto ids = mTagString_ ? store.getMediaWithTagOfType(*mTagString_, mMediaType_) : store.getMediaOfType(mMediaType_);
    return ids.value_or(IDList {});
}

bool NXMediaBrowserDataSource::listsVideosOnly() const
{
    return !mDisplayOnlyUnsavedMedias_ && mMediaType_ == VKMediaFilterVideos;
}

void NXMediaBrowserDataSource::reloadData()
{
    // The old selection is moved out so items can be checked against it while the new one is
    // rebuilt. clear puts the moved-from vector in a known empty state.
    const auto previouslySelected = std::move(mSelectedMediasForCurrentView_);
    mSelectedMediasForCurrentView_.clear();
    const IDList ids = currentIDs();
    setMVKMedias(ids);
    mNumberOfMedias_ = static_cast<long>(ids.size());
    auto& store = *VKDataSource::sharedDataSource();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Positions are filled in order, so at most one item is added per step and only at the
        // end. For example, 3 items and 5 ids add items at i = 3 and 4.
        if (i == mQuickRollMedias_.size())
            mQuickRollMedias_.push_back(std::make_shared<NXMedia>());
        auto& item = *mQuickRollMedias_[i];
        // Every kept item drops its label texture, so the label is redrawn for whatever medium now
        // sits at that position.
        item.unloadVideoDurationTextureID();
        std::shared_ptr<VKMedia> record = store.getMediaforID(ids[i]);
        // A position given another medium must not keep the texture of the one before.
        if (item.mMedia() != record) {
            item.setThumbnailTextureID(0);
            item.setIsThumbnailLoaded(false);
        }
        item.setMMedia(record);
        item.setIsVideo(record && record->isVideo());
        // Matching compares record pointers, so a medium stays selected only if the store returns
        // the same object for it.
        const bool wasSelected = record
            && std::find(previouslySelected.begin(), previouslySelected.end(), record) != previouslySelected.end();
        item.setIsSelected(wasSelected);
        if (wasSelected)
            mSelectedMediasForCurrentView_.push_back(record);
        item.setPhotoSource(weak_from_this());
        item.setIndex(static_cast<int>(i));
    }
    // Drops items past the new length: 5 items and 2 ids leave 2, and no ids leave none.
    mQuickRollMedias_.resize(ids.size());
}

std::shared_ptr<NXMediaData> NXMediaBrowserDataSource::mediaAtIndex(long index) const
{
    // Checked against the count from the last reload, which equals the item vector's size.
    if (index < 0 || index >= mNumberOfMedias_)
        return nullptr;
    return mQuickRollMedias_[static_cast<std::size_t>(index)];
}

void NXMediaBrowserDataSource::updateSelectedState(NXMediaData& item)
{
    // Only an NXMedia holding a record can be toggled; any other item is left as it is.
    auto* media = dynamic_cast<NXMedia*>(&item);
    if (!media || !media->mMedia())
        return;
    item.setIsSelected(!item.isSelected());
    auto& selection = mSelectedMediasForCurrentView_;
    // Selecting adds the record at the end of the list; deselecting removes every copy of it.
    if (item.isSelected())
        selection.push_back(media->mMedia());
    else
        std::erase(selection, media->mMedia());
}

void NXMediaBrowserDataSource::resetSelectedStates()
{
    for (auto& item : mQuickRollMedias_)
        item->setIsSelected(false);
    mSelectedMediasForCurrentView_.clear();
}

NXMediaBrowserDataSource::IDList NXMediaBrowserDataSource::selectedPhotosIDs() const
{
    IDList ids;
    for (const auto& media : mSelectedMediasForCurrentView_)
        ids.push_back(media->getPrimaryID());
    return ids;
}

template <typename Predicate> bool NXMediaBrowserDataSource::anySelected(Predicate predicate) const
{
    return std::any_of(mSelectedMediasForCurrentView_.begin(), mSelectedMediasForCurrentView_.end(),
        [&](const std::shared_ptr<VKMedia>& media) { return predicate(*media); });
}

bool NXMediaBrowserDataSource::hasAtleastOnlyOneSelectedVideo() const
{
    // True only when exactly one medium is selected and it is a video.
    return mSelectedMediasForCurrentView_.size() == 1 && mSelectedMediasForCurrentView_.front()->isVideo();
}

bool NXMediaBrowserDataSource::allSelectedMediasArePhotos() const
{
    // A photos-only filter answers yes without looking. Otherwise the answer is yes when no
    // selected medium is a video, which includes an empty selection.
    return mMediaType_ == VKMediaFilterPhotos || !anySelected([](const VKMedia& media) { return media.isVideo(); });
}

bool NXMediaBrowserDataSource::hasAtleastOneSelectedUnlockedMedia() const
{
    return anySelected([](const VKMedia& media) { return !media.getLockedState(); });
}

bool NXMediaBrowserDataSource::hasAtleastOneSelectedLockedMedia() const
{
    return anySelected([](const VKMedia& media) { return media.getLockedState(); });
}

bool NXMediaBrowserDataSource::allPhotosAreUnsaved() const
{
    // An empty selection answers no, even though none of its members is saved.
    return hasAtleastOneSelectedMedia() && !anySelected([](const VKMedia& media) { return media.isImageGenerated(); });
}

bool NXMediaBrowserDataSource::hasAtleastOneUnsavedPhoto() const
{
    auto& store = *VKDataSource::sharedDataSource();
    // Reads the stored list as last reloaded or trimmed, not the store's current answer. Ids the
    // store no longer has are not counted as unsaved.
    const IDList ids = mVKMedias().value_or(IDList {});
    return std::any_of(ids.begin(), ids.end(), [&](std::int64_t mediaId) {
        auto record = store.getMediaforID(mediaId);
        return record && !record->isImageGenerated();
    });
}

void NXMediaBrowserDataSource::deleteSelectedStates(const IDList& ids)
{
    auto current = mVKMedias();
    // With no stored list there is nothing to trim, and the next reload asks the store anyway.
    if (!current)
        return;
    std::erase_if(
        *current, [&](std::int64_t mediaId) { return std::find(ids.begin(), ids.end(), mediaId) != ids.end(); });
    setMVKMedias(std::move(current));
}

void NXMediaBrowserDataSource::setMDisplayOnlyUnsavedMedias(bool only)
{
    mDisplayOnlyUnsavedMedias_ = only;
    // Clearing the list makes the next reload ask the store instead of reusing the old list.
    setMVKMedias(std::nullopt);
}
