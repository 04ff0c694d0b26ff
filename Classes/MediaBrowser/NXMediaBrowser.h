#pragma once

#include "Classes/MediaBrowser/TouchHistory.h"
#include "Classes/OpenGL/CRenderElement.h"
#include "Classes/OpenGL/GLUpdateProtocol.h"
#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class NXMediaData;
class NXMediaDataSource;
class NXPhotoBrowserEvents;

// The media browser's grid in the shared GL view: square thumbnails of the list in rows with
// their state icons, a running-time strip on videos, a mark on the cell under the finger and a
// scroll indicator. It scrolls with inertia and an elastic end, stepped once a frame, and keeps
// the number of thumbnail textures bounded while it scrolls. Main thread only.
class NXMediaBrowser : public GLUpdateProtocol {
public:
    // Beyond each end a flick or drag may carry the grid this far.
    static constexpr float overScrollLimit = 200.0f;
    // Thumbnail textures kept while the grid moves.
    static constexpr std::size_t textureBudget = 150;
    static constexpr unsigned noIndex = ~0u;

    NXMediaBrowser();
    ~NXMediaBrowser() override;
    NXMediaBrowser(const NXMediaBrowser&) = delete;
    NXMediaBrowser& operator=(const NXMediaBrowser&) = delete;

    // Size, bars and selection mode take effect at the next relaodThumbNails.
    float mBrowserWidth() const { return mBrowserWidth_; }
    void setMBrowserWidth(float width) { mBrowserWidth_ = width; }
    float mBrowserHeight() const { return mBrowserHeight_; }
    void setMBrowserHeight(float height) { mBrowserHeight_ = height; }
    float mTopOffset() const { return mTopOffset_; }
    void setMTopOffset(float offset) { mTopOffset_ = offset; }
    float mBottomOffset() const { return mBottomOffset_; }
    void setMBottomOffset(float offset) { mBottomOffset_ = offset; }
    bool mIsSelectionMode() const { return mIsSelectionMode_; }
    void setMIsSelectionMode(bool selecting) { mIsSelectionMode_ = selecting; }
    std::shared_ptr<NXMediaDataSource> mDataSource() const { return mDataSource_.lock(); }
    void setMDataSource(const std::shared_ptr<NXMediaDataSource>& list) { mDataSource_ = list; }
    std::shared_ptr<NXPhotoBrowserEvents> mEventDelegate() const { return mEventDelegate_.lock(); }
    void setMEventDelegate(const std::shared_ptr<NXPhotoBrowserEvents>& delegate) { mEventDelegate_ = delegate; }
    int mNumberOfThumnails() const { return mNumberOfThumnails_; }
    int mNumberOfThumnailsPerRow() const { return mNumberOfThumnailsPerRow_; }
    // A new count reloads the list and lays the cells out again.
    void setMNumberOfThumnailsPerRow(int perRow);

    // Reloads the list and works out the content's height and the indicator from it.
    void relaodThumbNails();
    // Clamped to the scroll range; animated, the grid glides there over the following frames.
    void scrollToPositionAnimated(float position, bool animated);
    float scrollOffset() const { return mCurrentOffset_; }
    // Still, within the scroll range.
    void stopMotion();
    // Before selected media are deleted: their thumbnails leave the cache.
    void releaseSelectedTextures();
    // Every thumbnail, running-time and icon texture the grid loaded.
    void unloadTextures();

    void drawSelf() override;
    void touchesBeganWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;
    void touchesMovedWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;
    void touchesEndedWithEventInView(
        const platform::Touches& touches, const platform::Event& event, platform::View& view) override;
    // The thumbnails whose centres lie between the bars: "Thumbnail N" for the list's Nth medium,
    // with its kind and state.
    std::vector<platform::AccessibilityElement> accessibilityElements() const override;

    // The geometry and scroll state, as the screen and tests read them.
    float mThumNailSize() const { return mThumNailSize_; }
    int mNumberOfRows() const { return mNumberOfRows_; }
    float mVirtualBrowserHeight() const { return mVirtualBrowserHeight_; }
    int mFromRowIndex() const { return mFromRowIndex_; }
    int mToRowIndex() const { return mToRowIndex_; }
    float mMotionY() const { return mMotionY_; }
    float mDeAcceleratingY() const { return mDeAcceleratingY_; }
    bool mCanDrawScroller() const { return mCanDrawScroller_; }
    bool mNeedToDrawScroller() const { return mNeedToDrawScroller_; }
    const platform::Rect& mScrollerDisplayRect() const { return mScrollerDisplayRect_; }
    unsigned mClickedIndex() const { return mClickedIndex_; }
    // Where the list's medium at `index` is drawn now (in view points), if it is in a drawn row.
    std::optional<platform::Rect> thumbnailRectForIndex(long index) const;
    // Thumbnail textures the grid holds.
    std::size_t loadedTextureCount() const { return mLoadedTextures_.size(); }

private:
    struct CellRects {
        platform::Rect thumbnail;
        platform::Rect save;
        platform::Rect select;
        platform::Rect library;
    };
    // A loaded thumbnail texture, by its path: the list index it was last drawn at.
    using LoadedTextures = std::map<std::string, long>;

    void calculateDisplayRects();
    void calculateFromRowIndex();
    void calculateScrollerRect();
    void checkForValidityAndRest(bool allowOverScroll);
    bool calculateDeAcceleratingY();
    float maximumOffset() const { return mVirtualBrowserHeight_ - mBrowserHeight_; }
    float rowShift() const;
    void update();
    void stepMotion();
    void stepBounce();
    void hideScrollerLater();
    void setNeedToDrawScrollerNO();

    void drawCell(NXMediaDataSource& list, long index, int cell, const platform::Rect& rect);
    void drawThumbnail(NXMediaData& item, long index, const platform::Rect& rect);
    void drawVideoStrips();
    void drawIcons(std::vector<int>& cells, platform::Rect CellRects::*place, const char* icon);
    void drawScroller();
    void drawNamed(const char* name, const platform::Rect& rect);
    void keepTextureBudget(NXMediaDataSource& list);
    void unloadThumbnail(NXMediaDataSource* list, const std::string& path, long index);
    void releaseTexturesOf(const std::function<bool(const NXMediaData&)>& chosen);

    float mBrowserWidth_ = 320.0f;
    float mBrowserHeight_ = 480.0f;
    float mTopOffset_ = 0.0f;
    float mBottomOffset_ = 0.0f;
    float mVirtualBrowserHeight_ = 0.0f;
    int mNumberOfThumnails_ = 0;
    int mNumberOfThumnailsPerRow_ = 0;
    float mThumNailSize_ = 0.0f;
    int mNumberOfRows_ = 0;
    float mCurrentOffset_ = 0.0f;
    int mFromRowIndex_ = 0;
    int mToRowIndex_ = 0;
    CRenderElement mRenderer_;
    unsigned mClickedIndex_ = noIndex;
    TouchHistory history_;
    float mMotionY_ = 0.0f;
    float mDeAcceleratingY_ = 0.0f;
    bool mIsSelectionMode_ = false;
    std::weak_ptr<NXMediaDataSource> mDataSource_;
    std::weak_ptr<NXPhotoBrowserEvents> mEventDelegate_;
    bool mCanDrawScroller_ = false;
    bool mNeedToDrawScroller_ = false;
    float mScrollingHeight_ = 0.0f;
    float mScrollerHeight_ = 0.0f;
    platform::Rect mScrollerDisplayRect_;
    // The cells of the rows in view, relative to the first drawn row.
    std::vector<CellRects> mDisplayRects_;
    // Cells of this frame that get an overlay, and the running-time textures of its videos.
    std::vector<int> mSaveIconDisplayIndexes_;
    std::vector<int> mLockIconDisplayIndexes_;
    std::vector<int> mSelectIconDisplayIndexes_;
    std::vector<int> mLibIconDisplayIndexes_;
    std::vector<std::pair<int, int>> mVideoIndexes_;
    // Keyed by path, not list index: a reload can give an index another medium, whose cell must
    // never show the thumbnail loaded for the one before.
    LoadedTextures mLoadedTextures_;
    platform::DelayedCalls scrollerHide_;
};
