/*
 * Builds and drives the full-screen export progress layer. The constructor lays out a hidden,
 * dimmed root view with a centred 280×30 bar, a zero-width fill at the bar's origin and a label 6
 * points above the bar. showInView and hide attach and detach the root, and setFillWidth resizes
 * only the fill. The creeping fill is a delayed call on progressSteps_ that reschedules itself
 * until cancelProgressSteps or hide cancels it, and it keeps firing after the fill stops growing.
 */
#include "Classes/QuickRoll/SyncProgressOverlay.h"

#include "Platform/Foundation/LocalizedFormat.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

#include <algorithm>

namespace {

constexpr platform::Size barSize { 280, 30 };
constexpr double labelHeight = 24;

}

SyncProgressOverlay::SyncProgressOverlay(const platform::Rect& bounds)
{
    mSyncProgreeView_ = platform::View::create(bounds);
    mSyncProgreeView_->setBackgroundColor(platform::Color { 0, 0, 0, 0.6 });
    mSyncProgreeView_->setAccessibilityLabel("Sync Progress");
    mSyncProgreeView_->setHidden(true);

    // On a 320×480 screen, the bar sits at (20, 225) and the label at y 195.
    const platform::Rect bar { { (bounds.size.width - barSize.width) / 2, (bounds.size.height - barSize.height) / 2 },
        barSize };
    mSyncprogrssImageBack_ = platform::ImageView::create(bar);
    mSyncprogrssImageBack_->setImage(platform::BundleImages::named("uploadingBlackNoText.png"));
    // The fill starts at width zero and grows rightward from the bar's left edge, with the bar's
    // height.
    mSyncprogrssImageFront_ = platform::ImageView::create({ bar.origin, { 0, bar.size.height } });
    mSyncprogrssImageFront_->setImage(platform::BundleImages::named("uploadingBlue.png"));
    mSyncProgreeLabel_ = platform::Label::create(
        { { bar.origin.x, bar.origin.y - labelHeight - 6 }, { bar.size.width, labelHeight } });
    mSyncProgreeLabel_->setFont(platform::Font::named("Verdana", 14));
    mSyncProgreeLabel_->setTextColor(platform::Color::white(1.0));
    mSyncProgreeLabel_->setBackgroundColor(std::nullopt);
    mSyncProgreeLabel_->setTextAlignment(platform::TextAlignment::Center);
    mSyncProgreeLabel_->setAdjustsFontSizeToFitWidth(true);
    mSyncProgreeLabel_->setMinimumFontSize(10);
    for (const std::shared_ptr<platform::View>& part : { std::shared_ptr<platform::View>(mSyncprogrssImageBack_),
             std::shared_ptr<platform::View>(mSyncprogrssImageFront_),
             std::shared_ptr<platform::View>(mSyncProgreeLabel_) })
        mSyncProgreeView_->addSubview(part);
}

SyncProgressOverlay::~SyncProgressOverlay()
{
    // Detaching here keeps a destroyed overlay's layer from staying on screen.
    mSyncProgreeView_->removeFromSuperview();
}

void SyncProgressOverlay::showInView(const std::shared_ptr<platform::View>& view)
{
    view->addSubview(mSyncProgreeView_);
    mSyncProgreeView_->setHidden(false);
}

void SyncProgressOverlay::hide()
{
    cancelProgressSteps();
    mSyncProgreeView_->setHidden(true);
    mSyncProgreeView_->removeFromSuperview();
}

bool SyncProgressOverlay::isShown() const
{
    // Counts as shown only when the layer is both unhidden and attached; if it is hidden but still
    // in a superview, or visible but detached, this returns false.
    return !mSyncProgreeView_->isHidden() && mSyncProgreeView_->superview();
}

double SyncProgressOverlay::barWidth() const
{
    return mSyncprogrssImageBack_->frame().size.width;
}

double SyncProgressOverlay::fillWidth() const
{
    return mSyncprogrssImageFront_->frame().size.width;
}

void SyncProgressOverlay::setFillWidth(double width)
{
    auto frame = mSyncprogrssImageFront_->frame();
    // A request of 300 becomes 280, and a negative one becomes 0.
    frame.size.width = std::clamp(width, 0.0, barWidth());
    mSyncprogrssImageFront_->setFrame(frame);
}

void SyncProgressOverlay::setCount(int done, int total)
{
    mSyncProgreeLabel_->setText(localizedFormat("Syncing to Camera Roll %d of %d…", { done, total }));
}

std::string SyncProgressOverlay::labelText() const
{
    return mSyncProgreeLabel_->text();
}

void SyncProgressOverlay::scheduleProgressSteps(double step, double limit)
{
    step_ = step;
    limit_ = limit;
    // Cancelling first keeps a second call from running two chains of steps at once.
    progressSteps_.cancelAll();
    progressSteps_.after(progressStepInterval, [this] { updateProgress(); });
}

void SyncProgressOverlay::cancelProgressSteps()
{
    progressSteps_.cancelAll();
}

void SyncProgressOverlay::updateProgress()
{
    // The test is strict: with step 50 and limit 200, the fill goes to 50, 100 and 150, then
    // stays, since 200 is not below 200.
    if (fillWidth() + step_ < limit_)
        setFillWidth(fillWidth() + step_);
    // The next step is planned whether or not the fill grew, so steps keep firing until cancelled.
    progressSteps_.after(progressStepInterval, [this] { updateProgress(); });
}
