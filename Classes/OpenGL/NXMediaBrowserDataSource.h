#pragma once

#include "Classes/OpenGL/NXMediaDataSource.h"
#include "Platform/Foundation/AtomicProperty.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NXMedia;
class VKMedia;

// The browser screens' one list of media: the ids that match the current filter (kind, tag text,
// or only the unsaved media of a burst), one item per position, and the selection, which a
// reload keeps for the media still listed. Main thread only.
class NXMediaBrowserDataSource : public NXMediaDataSource,
                                 public std::enable_shared_from_this<NXMediaBrowserDataSource> {
public:
    using IDList = std::vector<std::int64_t>;

    static std::shared_ptr<NXMediaBrowserDataSource> sharedMediaBrowserDataSource();

    void reloadData() override;
    long numberOfPhotos() const override { return mNumberOfMedias_; }
    std::shared_ptr<NXMediaData> mediaAtIndex(long index) const override;
    bool listsVideosOnly() const override;

    // Selects an unselected item and the other way round.
    void updateSelectedState(NXMediaData& item);
    void resetSelectedStates();
    const std::vector<std::shared_ptr<VKMedia>>& selectedPhotos() const { return mSelectedMediasForCurrentView_; }
    // In the order they were selected.
    IDList selectedPhotosIDs() const;
    long numberOfSelectedMedias() const { return static_cast<long>(mSelectedMediasForCurrentView_.size()); }

    bool hasAtleastOneSelectedMedia() const { return !mSelectedMediasForCurrentView_.empty(); }
    bool hasAtleastOnlyOneSelectedVideo() const;
    bool allSelectedMediasArePhotos() const;
    bool hasAtleastOneSelectedUnlockedMedia() const;
    bool hasAtleastOneSelectedLockedMedia() const;
    // No for an empty selection.
    bool allPhotosAreUnsaved() const;
    // Of the whole current list, not only the selection.
    bool hasAtleastOneUnsavedPhoto() const;

    // Takes the ids out of the current list (a burst's review deletes some).
    void deleteSelectedStates(const IDList& ids);

    const std::optional<std::string>& mTagString() const { return mTagString_; }
    void setMTagString(std::optional<std::string> text) { mTagString_ = std::move(text); }
    int mMediaType() const { return mMediaType_; }
    void setMMediaType(int kind) { mMediaType_ = kind; }
    bool mDisplayOnlyUnsavedMedias() const { return mDisplayOnlyUnsavedMedias_; }
    // Also drops the current list, so that the next reload asks the store again.
    void setMDisplayOnlyUnsavedMedias(bool only);
    std::optional<IDList> mVKMedias() const { return mVKMedias_.get(); }
    void setMVKMedias(std::optional<IDList> ids) { mVKMedias_.set(std::move(ids)); }

private:
    NXMediaBrowserDataSource() = default;

    IDList currentIDs();
    template <typename Predicate> bool anySelected(Predicate predicate) const;

    long mNumberOfMedias_ = 0;
    std::vector<std::shared_ptr<NXMedia>> mQuickRollMedias_;
    std::optional<std::string> mTagString_;
    platform::AtomicProperty<std::optional<IDList>> mVKMedias_;
    std::vector<std::shared_ptr<VKMedia>> mSelectedMediasForCurrentView_;
    bool mDisplayOnlyUnsavedMedias_ = false;
    int mMediaType_ = 0;
};
