/*
 * Draws a scrolling grid of media thumbnails through one renderer, and turns touches into drags,
 * flicks, bounces and taps. relaodThumbNails reads the item count and derives the cell size, row
 * count, virtual height, scroller geometry and a table of cell rects for one screenful of rows.
 * mCurrentOffset_ is the scroll position; from it come the visible rows
 * mFromRowIndex_..mToRowIndex_ and rowShift, which slides the cached rects into place. Each
 * drawSelf first advances the motion, then draws the cells, collecting per-cell icon lists that
 * later passes draw and clear. Thumbnail textures are tracked by path in mLoadedTextures_, trimmed
 * to textureBudget while the grid moves, and released on destruction.
 */
#include "Classes/MediaBrowser/NXMediaBrowser.h"

#include "Classes/MediaBrowser/NXPhotoBrowserEvents.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/NXMediaData.h"
#include "Classes/OpenGL/NXMediaDataSource.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* noPhotoImage = "NoPhotoDisplay.png";
constexpr const char* noVideoImage = "NoVideoDisplay.png";
constexpr const char* notReadyImage = "ImageNotReady.png";
constexpr const char* pressedMaskImage = "CameraRollPhotMask.png";
constexpr const char* lockImage = "LockImage.png";
constexpr const char* videoStripImage = "ThumbnailBottomStrip.png";
constexpr const char* borderImage = "AlphaBorder.png";
constexpr const char* saveImage = "Save.png";
constexpr const char* tickImage = "TickMark.png";
constexpr const char* libraryImage = "Lib_Icon.png";
constexpr const char* scrollBarImage = "ScrollBar.png";
// The icons unloadTextures releases along with the thumbnails.
constexpr const char* iconImages[] = { notReadyImage, pressedMaskImage, lockImage, saveImage, tickImage, libraryImage,
    noPhotoImage, noVideoImage, borderImage, scrollBarImage, videoStripImage };

const platform::Rect noPhotoPanel { 60, 163, 200, 154 };
const platform::Rect wholeTexture { 0, 0, 1, 1 };

// At least this many rows are laid out, as many as a handset's screen shows of the smallest cells.
constexpr int layoutRows = 8;
constexpr float iconSide = 20.0f;
constexpr float cellMargin = 2.0f;
constexpr float scrollerWidth = 5.0f;
constexpr float scrollerMinimum = 15.0f;
constexpr float scrollerSqueezedMinimum = 6.0f;
constexpr float scrollerCap = 3.0f;
constexpr double scrollerHideDelay = 0.2;

// Each frame the flick covers a tenth of the travel left, the bounce a fifth of the over-scroll.
constexpr float motionShare = 0.1f;
constexpr float motionStop = 3.0f;
constexpr float bounceShare = 0.2f;
constexpr float bounceSnap = 0.3f;
// A flick stops once it is this far past the end of the content.
constexpr float overScrollStop = 100.0f;
// The finger's speed is measured over its last tenth of a second, and becomes this much travel.
constexpr double flickWindow = 0.1;
constexpr float flickGain = 5.0f;
// A touch with more samples than these is a drag.
constexpr unsigned pressSamples = 2;
constexpr unsigned tapSamples = 3;

}

NXMediaBrowser::NXMediaBrowser()
{
    // The renderer starts with an empty display rect.
    mRenderer_.setMDisaplayRect({});
}

NXMediaBrowser::~NXMediaBrowser()
{
    unloadTextures();
}

void NXMediaBrowser::setMNumberOfThumnailsPerRow(int perRow)
{
    // Setting the same count again skips the reload.
    if (perRow == mNumberOfThumnailsPerRow_)
        return;
    mNumberOfThumnailsPerRow_ = perRow;
    relaodThumbNails();
}

void NXMediaBrowser::relaodThumbNails()
{
    // Without a data source, the count from the last reload is kept.
    if (auto list = mDataSource()) {
        list->reloadData();
        mNumberOfThumnails_ = static_cast<int>(list->numberOfPhotos());
    }
    const int perRow = mNumberOfThumnailsPerRow_;
    // Four 2-point margins are shared out across the row: a width of 320 with 4 a row gives cells
    // of 79.
    mThumNailSize_ = perRow > 0 ? (mBrowserWidth_ - 2 * cellMargin) / static_cast<float>(perRow) : 0.0f;
    // A partly filled last row counts as a row: 10 items at 4 a row make 3 rows.
    mNumberOfRows_ = perRow > 0 ? mNumberOfThumnails_ / perRow + (mNumberOfThumnails_ % perRow ? 1 : 0) : 0;
    mVirtualBrowserHeight_ = mTopOffset_ + 2 * cellMargin + static_cast<float>(mNumberOfRows_) * mThumNailSize_
        + mBottomOffset_;
    mRenderer_.setScreenRect({ 0, mTopOffset_, mBrowserWidth_, mBrowserHeight_ - (mTopOffset_ + mBottomOffset_) });
    // At least the screen height, so short content still gets a height to scroll in.
    mVirtualBrowserHeight_ = std::max(mVirtualBrowserHeight_, mBrowserHeight_);
    calculateFromRowIndex();
    (void)calculateDeAcceleratingY();
    mScrollingHeight_ = mBrowserHeight_ - ((mTopOffset_ + 1) + (mBottomOffset_ + 1));
    mCanDrawScroller_ = mVirtualBrowserHeight_ > mBrowserHeight_;
    // The thumb shrinks as the content grows, but never below 15. With no bar offsets, height 480
    // and content 960, it is 478 - 100 = 378.
    mScrollerHeight_ = std::max(mScrollingHeight_ - 50 * mVirtualBrowserHeight_ / mBrowserHeight_, scrollerMinimum);
    // Only x is fixed here; the y and height are set by calculateScrollerRect when the scroller
    // can be drawn.
    mScrollerDisplayRect_ = { mBrowserWidth_ - 7, mScrollerDisplayRect_.origin.y, scrollerWidth,
        mScrollerDisplayRect_.size.height };
    calculateScrollerRect();
    // The cells follow the width as well as the count a row, so a new size takes effect here too.
    calculateDisplayRects();
}

void NXMediaBrowser::calculateDisplayRects()
{
    mDisplayRects_.clear();
    const double s = mThumNailSize_;
    if (s <= 0)
        return;
    const double area = mBrowserHeight_ - (mTopOffset_ + mBottomOffset_);
    // Covers the visible area plus 2 rows and never fewer than 8. An area of 480 with cells of 79
    // gives ceil(6.08) + 2 = 9 rows, the same count as from..to in calculateFromRowIndex, which
    // drawSelf relies on.
    const int rows = std::max(layoutRows, static_cast<int>(std::ceil(area / s)) + 2);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < mNumberOfThumnailsPerRow_; ++c) {
            const double x = c * s;
            const double y = r * s;
            // Rects are relative to a first row at y 0; rowShift adds the scroll position when
            // drawing. Each thumbnail is inset 2 points; the three 20-point icon rects sit in the
            // cell's corners.
            mDisplayRects_.push_back({ platform::Rect { x + cellMargin, y + cellMargin, s, s }.insetBy(2, 2),
                { x + 4, y + s - 22, iconSide, iconSide }, { x + s - 22, y + 4, iconSide, iconSide },
                { x + 4, y + 4, iconSide, iconSide } });
        }
    }
}

void NXMediaBrowser::calculateFromRowIndex()
{
    const float s = mThumNailSize_;
    if (s <= 0) {
        mFromRowIndex_ = mToRowIndex_ = 0;
        return;
    }
    // An offset of 200 with no top bar and cells of 79 makes row 2 the first; the last is 2 +
    // ceil(480 / 79) + 1 = 10, with both ends drawn.
    mFromRowIndex_ = std::max(0, static_cast<int>((mCurrentOffset_ - mTopOffset_) / s));
    mToRowIndex_ = mFromRowIndex_ + static_cast<int>(std::ceil((mBrowserHeight_ - (mTopOffset_ + mBottomOffset_)) / s))
        + 1;
}

void NXMediaBrowser::calculateScrollerRect()
{
    if (!mCanDrawScroller_)
        return;
    const float top = mTopOffset_ + 1;
    const float bottom = mBrowserHeight_ - mBottomOffset_ - 1;
    const float maximum = maximumOffset();
    // The thumb's travel is proportional to the offset over the whole scroll range.
    float y = top + mCurrentOffset_ * (mScrollingHeight_ - mScrollerHeight_) / maximum;
    float height = mScrollerHeight_;
    // Over-scrolling past either end shrinks the thumb by the excess, down to 6, and pins it to
    // that end of the track.
    if (y < top) {
        height = std::max(mScrollerHeight_ + mCurrentOffset_, scrollerSqueezedMinimum);
        y = top;
    } else if (y + height > bottom) {
        height = std::max(mScrollerHeight_ - (mCurrentOffset_ - maximum), scrollerSqueezedMinimum);
        y = bottom - height;
    }
    mScrollerDisplayRect_ = { mBrowserWidth_ - 7, y, scrollerWidth, height };
}

void NXMediaBrowser::checkForValidityAndRest(bool allowOverScroll)
{
    // overScrollLimit of slack is allowed only during drags and flicks. Hitting the clamp also
    // ends any flick.
    const float slack = allowOverScroll ? overScrollLimit : 0.0f;
    const float clamped = std::clamp(mCurrentOffset_, -slack, maximumOffset() + slack);
    if (clamped != mCurrentOffset_) {
        mCurrentOffset_ = clamped;
        mMotionY_ = 0;
    }
}

bool NXMediaBrowser::calculateDeAcceleratingY()
{
    // Stores the over-scroll as a signed amount: negative above the top, positive below the
    // bottom. Exactly at the bottom it stores 0 but still returns true.
    if (mCurrentOffset_ < 0) {
        mDeAcceleratingY_ = mCurrentOffset_;
        return true;
    }
    if (mCurrentOffset_ >= maximumOffset()) {
        mDeAcceleratingY_ = mCurrentOffset_ - maximumOffset();
        return true;
    }
    return false;
}

float NXMediaBrowser::rowShift() const
{
    // The screen y of the first visible row. From row 2 with cells of 79 at offset 200 it gives
    // -42, so that row is partly above the view.
    return static_cast<float>(mFromRowIndex_) * mThumNailSize_ + mTopOffset_ - mCurrentOffset_;
}

void NXMediaBrowser::scrollToPositionAnimated(float position, bool animated)
{
    const float target = std::clamp(position, 0.0f, maximumOffset());
    if (target != position)
        mMotionY_ = 0;
    if (animated) {
        // An animated scroll turns the distance into motion, which stepMotion covers over the
        // following frames.
        mMotionY_ = target - mCurrentOffset_;
        return;
    }
    mCurrentOffset_ = target;
    calculateFromRowIndex();
    calculateScrollerRect();
}

// A touch always brings the grid to rest, bounce included.
void NXMediaBrowser::stopMotion()
{
    mMotionY_ = 0;
    mDeAcceleratingY_ = 0;
    // Clamps with no slack, so touching during a bounce snaps the grid to its end.
    checkForValidityAndRest(false);
}

void NXMediaBrowser::update()
{
    // Read before stepping, so the frame in which motion ends still updates the rows and the
    // scroller.
    const bool moving = mMotionY_ != 0 || mDeAcceleratingY_ != 0;
    // The bounce starts the frame after the motion ends, so the furthest point is shown.
    if (mMotionY_ != 0)
        stepMotion();
    else if (mDeAcceleratingY_ != 0)
        stepBounce();
    if (moving) {
        calculateScrollerRect();
        calculateFromRowIndex();
    }
}

void NXMediaBrowser::stepMotion()
{
    // Motion of 100 moves the grid by 10 and leaves 90; it stops once less than 3 remains.
    const float step = motionShare * mMotionY_;
    mCurrentOffset_ += step;
    mMotionY_ -= step;
    if (std::fabs(mMotionY_) < motionStop) {
        mMotionY_ = 0;
        hideScrollerLater();
    } else {
        checkForValidityAndRest(true);
    }
    // Only past the bottom does the flick stop early; past the top it runs on to the limit.
    if (calculateDeAcceleratingY() && mDeAcceleratingY_ >= overScrollStop)
        mMotionY_ = 0;
}

void NXMediaBrowser::stepBounce()
{
    // A bounce of 50 moves the grid back by 10 and leaves 40. When a step falls under 0.3 it is
    // not applied; the clamp puts the grid at the end instead.
    const float step = bounceShare * mDeAcceleratingY_;
    mDeAcceleratingY_ -= step;
    if (std::fabs(step) < bounceSnap) {
        hideScrollerLater();
        mDeAcceleratingY_ = 0;
        checkForValidityAndRest(false);
    } else {
        mCurrentOffset_ -= step;
    }
}

void NXMediaBrowser::hideScrollerLater()
{
    // Cancels any earlier pending hide, so only the latest delay takes effect.
    scrollerHide_.cancelAll();
    scrollerHide_.after(scrollerHideDelay, [this] { setNeedToDrawScrollerNO(); });
}

void NXMediaBrowser::setNeedToDrawScrollerNO()
{
    mNeedToDrawScroller_ = false;
}

std::optional<platform::Rect> NXMediaBrowser::thumbnailRectForIndex(long index) const
{
    const int perRow = mNumberOfThumnailsPerRow_;
    if (perRow <= 0 || index < 0 || index >= mNumberOfThumnails_)
        return std::nullopt;
    const long row = index / perRow;
    // Index 13 at 4 a row with first row 2 is row 3, cell 1 * 4 + 1 = 5 in the cached table.
    const auto cell = static_cast<std::size_t>((row - mFromRowIndex_) * perRow + index % perRow);
    if (row < mFromRowIndex_ || row > mToRowIndex_ || cell >= mDisplayRects_.size())
        return std::nullopt;
    return mDisplayRects_[cell].thumbnail.offsetBy(0, rowShift());
}

std::vector<platform::AccessibilityElement> NXMediaBrowser::accessibilityElements() const
{
    std::vector<platform::AccessibilityElement> elements;
    auto list = mDataSource();
    const int perRow = mNumberOfThumnailsPerRow_;
    if (!list || perRow <= 0)
        return elements;
    const float top = mTopOffset_;
    const float bottom = mBrowserHeight_ - mBottomOffset_;
    // Stops at the first index past the visible rows or without an item, and skips cells whose
    // centre lies under a bar. A locked, unsaved photo reads "photo, locked, not saved".
    for (long index = static_cast<long>(mFromRowIndex_) * perRow; index < mNumberOfThumnails_; ++index) {
        const auto rect = thumbnailRectForIndex(index);
        auto item = list->mediaAtIndex(index);
        if (!rect || !item)
            break;
        if (rect->midY() < top || rect->midY() > bottom)
            continue;
        std::string state = item->isVideo() ? "video" : "photo";
        for (const auto& [applies, word] : { std::pair { item->isLocked(), ", locked" },
                 { !item->isSaved(), ", not saved" }, { mIsSelectionMode_ && item->isSelected(), ", selected" } }) {
            if (applies)
                state += word;
        }
        elements.push_back({ "Thumbnail " + std::to_string(index + 1), *rect, state });
    }
    return elements;
}

void NXMediaBrowser::touchesBeganWithEventInView(
    const platform::Touches& touches, const platform::Event&, platform::View& view)
{
    if (touches.empty())
        return;
    if (auto delegate = mEventDelegate())
        delegate->didUIEvent();
    // A new touch ends any flick or bounce and starts a fresh sample history.
    stopMotion();
    history_.clear();
    const TouchInfo sample = TouchHistory::sampleOf(*touches.front(), view);
    history_.record(sample);
    // If no cell is under the finger, mClickedIndex_ keeps its value, which touchesEnded resets to
    // noIndex.
    for (long index = static_cast<long>(mFromRowIndex_) * mNumberOfThumnailsPerRow_; index < mNumberOfThumnails_;
         ++index) {
        const auto rect = thumbnailRectForIndex(index);
        if (!rect)
            break;
        if (rect->containsPoint({ sample.x, sample.y })) {
            mClickedIndex_ = static_cast<unsigned>(index);
            break;
        }
    }
}

void NXMediaBrowser::touchesMovedWithEventInView(
    const platform::Touches& touches, const platform::Event&, platform::View& view)
{
    if (touches.empty() || history_.count() == 0)
        return;
    const float previousY = static_cast<float>(history_.latest().y);
    const TouchInfo sample = TouchHistory::sampleOf(*touches.front(), view);
    history_.record(sample);
    // Moving the finger up raises the offset, so the content follows the finger.
    mCurrentOffset_ += previousY - static_cast<float>(sample.y);
    calculateFromRowIndex();
    checkForValidityAndRest(true);
    calculateScrollerRect();
    scrollerHide_.cancelAll();
    if (mCanDrawScroller_)
        mNeedToDrawScroller_ = true;
    // A third sample turns the press into a drag, which removes the pressed mask and the tap.
    if (history_.count() > pressSamples)
        mClickedIndex_ = noIndex;
}

void NXMediaBrowser::touchesEndedWithEventInView(
    const platform::Touches& touches, const platform::Event&, platform::View& view)
{
    if (touches.empty() || history_.count() == 0)
        return;
    const platform::Touch& touch = *touches.front();
    // A tap needs a nonzero tap count and at most 3 samples. Only then is the pressed item passed
    // to the delegate.
    if (touch.tapCount() != 0 && history_.count() <= tapSamples) {
        auto list = mDataSource();
        auto delegate = mEventDelegate();
        if (mClickedIndex_ != noIndex && list && delegate) {
            if (auto item = list->mediaAtIndex(mClickedIndex_))
                delegate->mediaClicked(item);
        }
        setNeedToDrawScrollerNO();
    } else {
        const float previousY = static_cast<float>(history_.latest().y);
        const TouchInfo sample = TouchHistory::sampleOf(touch, view);
        history_.record(sample);
        mCurrentOffset_ += previousY - static_cast<float>(sample.y);
        // Past an end the bounce of the following frames brings the grid back; no flick.
        if (!calculateDeAcceleratingY()) {
            const TouchInfo& start = history_.oldestSince(sample.time - flickWindow);
            // The finger's travel over its last tenth of a second, times 5, becomes the flick:
            // rising 40 points gives a motion of 200.
            mMotionY_ = flickGain * static_cast<float>(start.y - sample.y);
            if (mMotionY_ == 0)
                setNeedToDrawScrollerNO();
        }
        calculateFromRowIndex();
        calculateScrollerRect();
    }
    mClickedIndex_ = noIndex;
}

void NXMediaBrowser::drawSelf()
{
    auto list = mDataSource();
    if (!list || mNumberOfThumnails_ == 0) {
        // With no source, or no items, a placeholder is drawn; lists of videos only get the video
        // variant.
        drawNamed(list && list->listsVideosOnly() ? noVideoImage : noPhotoImage, noPhotoPanel);
        return;
    }
    update();
    const int perRow = mNumberOfThumnailsPerRow_;
    if (perRow <= 0)
        return;
    // The smaller of the cached and the live count, so items that have gone since the last reload
    // are not requested.
    const long count = std::min<long>(mNumberOfThumnails_, list->numberOfPhotos());
    const float dy = rowShift();
    int drawnCells = 0;
    for (int row = mFromRowIndex_; row <= mToRowIndex_; ++row) {
        for (int column = 0; column < perRow; ++column) {
            const long index = static_cast<long>(row) * perRow + column;
            const int cell = (row - mFromRowIndex_) * perRow + column;
            if (index >= count || cell >= static_cast<int>(mDisplayRects_.size()))
                break;
            drawCell(*list, index, cell, mDisplayRects_[static_cast<std::size_t>(cell)].thumbnail.offsetBy(0, dy));
            drawnCells = cell + 1;
        }
    }
    // Layer order: thumbnails, locks, video strips, borders over drawn cells, then save, select
    // and library icons, the scroller, and finally texture trimming.
    drawIcons(mLockIconDisplayIndexes_, &CellRects::thumbnail, lockImage);
    drawVideoStrips();
    for (int cell = 0; cell < drawnCells; ++cell)
        drawNamed(borderImage, mDisplayRects_[static_cast<std::size_t>(cell)].thumbnail.offsetBy(0, dy));
    drawIcons(mSaveIconDisplayIndexes_, &CellRects::save, saveImage);
    drawIcons(mSelectIconDisplayIndexes_, &CellRects::select, tickImage);
    drawIcons(mLibIconDisplayIndexes_, &CellRects::library, libraryImage);
    drawScroller();
    keepTextureBudget(*list);
}

void NXMediaBrowser::drawCell(NXMediaDataSource& list, long index, int cell, const platform::Rect& rect)
{
    auto item = list.mediaAtIndex(index);
    if (!item)
        return;
    // A locked item shows no thumbnail, only the lock added in a later pass. An item without a
    // thumbnail path shows the not-ready image.
    if (item->isLocked())
        mLockIconDisplayIndexes_.push_back(cell);
    else if (!item->thumbnailPath())
        drawNamed(notReadyImage, rect);
    else
        drawThumbnail(*item, index, rect);
    if (mClickedIndex_ == static_cast<unsigned>(index))
        drawNamed(pressedMaskImage, rect);
    if (!item->isSaved())
        mSaveIconDisplayIndexes_.push_back(cell);
    if (item->isVideo())
        mVideoIndexes_.emplace_back(cell, item->videoDurationTextureID());
    // Select and library icons are collected only in selection mode.
    if (mIsSelectionMode_ && item->isSelected())
        mSelectIconDisplayIndexes_.push_back(cell);
    if (mIsSelectionMode_ && item->isSynched())
        mLibIconDisplayIndexes_.push_back(cell);
}

// The thumbnail is cropped to its centre square by the medium's proportions.
void NXMediaBrowser::drawThumbnail(NXMediaData& item, long index, const platform::Rect& rect)
{
    const std::string path = *item.thumbnailPath();
    const platform::Size size = item.size();
    platform::Rect crop = wholeTexture;
    if (size.width > 0 && size.height > 0) {
        const double aspect = size.width / size.height;
        // A 4:3 picture has an aspect of 1.333 and gets x 0.125, width 0.75; a 3:4 picture gets y
        // 0.125, height 0.75.
        crop = aspect > 1 ? platform::Rect { (1 - 1 / aspect) / 2, 0, 1 / aspect, 1 }
                          : platform::Rect { 0, (1 - aspect) / 2, 1, aspect };
    }
    item.setIsThumbnailLoaded(true);
    // Records which index shows this path, for keepTextureBudget.
    mLoadedTextures_[path] = index;
    mRenderer_.setMDisaplayRect(rect);
    mRenderer_.setTex(crop);
    const auto known = static_cast<GLuint>(item.thumbnailTextureID());
    // A stored texture ID is drawn directly. Otherwise the texture is drawn by name, and its ID is
    // kept from the renderer or, failing that, from the texture manager.
    if (known) {
        mRenderer_.drawSelf(known);
    } else {
        mRenderer_.setMGraphicID(path);
        const GLuint used = mRenderer_.drawSelf(0);
        item.setThumbnailTextureID(
            static_cast<int>(used ? used : CTextureManager::sharedManager()->textureIDWithName(path)));
    }
    // Restores the full texture, so later draws are not cropped.
    mRenderer_.setTex(wholeTexture);
}

void NXMediaBrowser::drawVideoStrips()
{
    const float dy = rowShift();
    for (const auto& [cell, durationTexture] : mVideoIndexes_) {
        const platform::Rect rect = mDisplayRects_[static_cast<std::size_t>(cell)].thumbnail.offsetBy(0, dy);
        // The strip is the bottom fifth of the cell. A cell 75 high gets a 15-high strip, with the
        // duration drawn 45 wide at its right.
        const double stripHeight = 0.2 * rect.height();
        const platform::Rect strip { rect.minX(), rect.maxY() - stripHeight, rect.width(), stripHeight };
        drawNamed(videoStripImage, strip);
        if (durationTexture == 0)
            continue;
        mRenderer_.setMDisaplayRect({ rect.maxX() - 3 * stripHeight, strip.minY(), 3 * stripHeight, stripHeight });
        mRenderer_.drawSelf(static_cast<GLuint>(durationTexture));
    }
    mVideoIndexes_.clear();
}

// The member pointer picks which of the cell's rects the icon uses. The list is emptied for the
// next frame.
void NXMediaBrowser::drawIcons(std::vector<int>& cells, platform::Rect CellRects::*place, const char* icon)
{
    const float dy = rowShift();
    for (int cell : cells)
        drawNamed(icon, (mDisplayRects_[static_cast<std::size_t>(cell)].*place).offsetBy(0, dy));
    cells.clear();
}

void NXMediaBrowser::drawScroller()
{
    if (!mNeedToDrawScroller_ || !mCanDrawScroller_)
        return;
    const platform::Rect& bar = mScrollerDisplayRect_;
    const double x = bar.minX();
    const double width = bar.width();
    mRenderer_.setMGraphicID(std::string(scrollBarImage));
    // The caps are drawn at a fixed 3 points from the image's ends, and the middle of the image is
    // stretched between them.
    const struct {
        platform::Rect place;
        platform::Rect texture;
    } slices[] = {
        { { x, bar.minY(), width, scrollerCap }, { 0, 0, 1, 0.0625 } },
        { { x, bar.maxY() - scrollerCap, width, scrollerCap }, { 0, 0.9375, 1, 0.0625 } },
        { { x, bar.minY() + scrollerCap, width, bar.height() - 2 * scrollerCap }, { 0, 0.0625, 1, 0.8333 } },
    };
    for (const auto& slice : slices) {
        mRenderer_.setMDisaplayRect(slice.place);
        mRenderer_.setTex(slice.texture);
        mRenderer_.drawSelf(0);
    }
    mRenderer_.setTex(wholeTexture);
}

void NXMediaBrowser::drawNamed(const char* name, const platform::Rect& rect)
{
    mRenderer_.setMDisaplayRect(rect);
    mRenderer_.setMGraphicID(std::string(name));
    mRenderer_.drawSelf(0);
}

// While the grid moves, the thumbnails furthest behind it go first.
void NXMediaBrowser::keepTextureBudget(NXMediaDataSource& list)
{
    // Only while moving, and only once over textureBudget, is anything unloaded.
    if (mMotionY_ == 0 || mLoadedTextures_.size() <= textureBudget)
        return;
    std::vector<std::pair<long, std::string>> byIndex;
    byIndex.reserve(mLoadedTextures_.size());
    for (const auto& [path, index] : mLoadedTextures_)
        byIndex.emplace_back(index, path);
    std::sort(byIndex.begin(), byIndex.end());
    // Scrolling down drops the lowest indices, which are above the view; scrolling up drops the
    // highest. The first entries past the budget go.
    if (mMotionY_ < 0)
        std::reverse(byIndex.begin(), byIndex.end());
    const std::size_t surplus = byIndex.size() - textureBudget;
    for (std::size_t i = 0; i < surplus; ++i)
        unloadThumbnail(&list, byIndex[i].second, byIndex[i].first);
}

void NXMediaBrowser::unloadThumbnail(NXMediaDataSource* list, const std::string& path, long index)
{
    CTextureManager::sharedManager()->UnloadTexture(path);
    mLoadedTextures_.erase(path);
    auto item = list ? list->mediaAtIndex(index) : nullptr;
    // The texture is forgotten either way, but the item is reset only if it still shows this path,
    // since the index may now hold another item.
    if (!item || item->thumbnailPath() != path)
        return;
    item->setIsThumbnailLoaded(false);
    item->setThumbnailTextureID(0);
    item->unloadVideoDurationTextureID();
}

void NXMediaBrowser::releaseSelectedTextures()
{
    releaseTexturesOf([](const NXMediaData& item) { return item.isSelected(); });
}

void NXMediaBrowser::unloadTextures()
{
    // Items are reset first, then any textures left for items no longer listed, then the icons.
    releaseTexturesOf([](const NXMediaData&) { return true; });
    auto& textures = *CTextureManager::sharedManager();
    for (const auto& [path, index] : mLoadedTextures_)
        textures.UnloadTexture(path);
    mLoadedTextures_.clear();
    for (const char* icon : iconImages)
        textures.UnloadTexture(icon);
}

// Every item showing a texture that goes is marked, also when several share its thumbnail.
void NXMediaBrowser::releaseTexturesOf(const std::function<bool(const NXMediaData&)>& chosen)
{
    auto list = mDataSource();
    if (!list)
        return;
    std::set<std::string> released;
    for (long index = 0; index < list->numberOfPhotos(); ++index) {
        auto item = list->mediaAtIndex(index);
        const auto path = item ? item->thumbnailPath() : std::nullopt;
        // unloadThumbnail erases the path from mLoadedTextures_, so the set is what lets later
        // items with the same path still match.
        if (path && chosen(*item) && (released.contains(*path) || mLoadedTextures_.contains(*path))) {
            released.insert(*path);
            unloadThumbnail(list.get(), *path, index);
        }
    }
}
