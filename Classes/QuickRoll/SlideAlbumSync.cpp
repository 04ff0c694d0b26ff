/*
 * Runs a one-medium album export in two passes of step: start shows the overlay, holds touches and
 * calls step, whose first pass writes the medium. The write's callback fills the bar and plans
 * step again after endDelay, and that second pass calls end, which releases everything and tells
 * finished. Callbacks hold only a weak reference, so a destroyed sync ends silently.
 */
#include "Classes/QuickRoll/SlideAlbumSync.h"

#include "Classes/QuickRoll/AlbumExport.h"
#include "Classes/QuickRoll/SyncProgressOverlay.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/View.h"

std::shared_ptr<SlideAlbumSync> SlideAlbumSync::create()
{
    return std::shared_ptr<SlideAlbumSync>(new SlideAlbumSync());
}

SlideAlbumSync::SlideAlbumSync() = default;

SlideAlbumSync::~SlideAlbumSync() = default;

void SlideAlbumSync::start(
    const std::shared_ptr<platform::View>& screen, std::shared_ptr<VKMedia> medium, std::function<void()> finished)
{
    medium_ = std::move(medium);
    finished_ = std::move(finished);
    mSyncProgressView_ = std::make_unique<SyncProgressOverlay>(screen->bounds());
    mSyncProgressView_->showInView(screen);
    mSyncProgressWidthPerPhoto_ = static_cast<float>(mSyncProgressView_->barWidth());
    mSyncProgressView_->setCount(1, 1);
    platform::Application::shared().beginIgnoringInteractionEvents();
    // The bar is 280 wide, so the fill grows by 28 each second and stops at 252, since 252 + 28 is
    // not below the limit of 280.
    mSyncProgressView_->scheduleProgressSteps(progressShare * mSyncProgressWidthPerPhoto_, mSyncProgressWidthPerPhoto_);
    step();
}

void SlideAlbumSync::step()
{
    if (!mExportPending_) {
        end();
        return;
    }
    mExportPending_ = false;
    // shared_from_this requires that the object is owned by a shared_ptr, as create makes it.
    std::weak_ptr<SlideAlbumSync> weak = shared_from_this();
    AlbumExport::exportMedia(medium_, [weak](bool /*exported*/) {
        auto sync = weak.lock();
        if (!sync)
            return;
        sync->mSyncProgressView_->setFillWidth(sync->mSyncProgressWidthPerPhoto_);
        sync->mSyncProgressView_->cancelProgressSteps();
        sync->later_.after(endDelay, [weak] {
            if (auto later = weak.lock())
                later->step();
        });
    });
}

void SlideAlbumSync::end()
{
    mSyncProgressWidthPerPhoto_ = 0;
    mSyncProgressView_->setFillWidth(0);
    mSyncProgressView_->hide();
    platform::Application::shared().endIgnoringInteractionEvents();
    // Rearms step so that a later start writes again.
    mExportPending_ = true;
    if (finished_)
        finished_();
}
