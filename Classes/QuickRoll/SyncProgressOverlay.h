#pragma once

#include "Platform/Foundation/DelayedCalls.h"
#include "Platform/Graphics/Geometry.h"

#include <memory>
#include <string>

namespace platform {
class ImageView;
class Label;
class View;
}

// The progress of an export to the photo album, over the whole screen: a black, partly
// transparent layer with the bar "uploadingBlackNoText.png", its fill "uploadingBlue.png" and the
// label "Syncing to Camera Roll %d of %d…". The fill creeps on between two finished media so that
// a slow write still shows movement: a progress step widens it by a fixed share every 1.0 s while
// it stays below a limit. Main thread.
class SyncProgressOverlay {
public:
    static constexpr double progressStepInterval = 1.0;

    // Over a screen of the given bounds; built hidden.
    explicit SyncProgressOverlay(const platform::Rect& bounds);
    ~SyncProgressOverlay();
    SyncProgressOverlay(const SyncProgressOverlay&) = delete;
    SyncProgressOverlay& operator=(const SyncProgressOverlay&) = delete;

    // Adds the layer on top of the view and shows it.
    void showInView(const std::shared_ptr<platform::View>& view);
    // Hides the layer and cancels the pending progress step.
    void hide();
    bool isShown() const;

    double barWidth() const;
    double fillWidth() const;
    // Clamped to the bar.
    void setFillWidth(double width);
    // "Syncing to Camera Roll <done> of <total>…"
    void setCount(int done, int total);
    std::string labelText() const;

    // A progress step after 1.0 s, widening the fill by `step` while it stays below `limit`, and
    // the next one a second after that; a call replaces the steps already planned.
    void scheduleProgressSteps(double step, double limit);
    void cancelProgressSteps();

    const std::shared_ptr<platform::View>& mSyncProgreeView() const { return mSyncProgreeView_; }

private:
    void updateProgress();

    std::shared_ptr<platform::View> mSyncProgreeView_;
    std::shared_ptr<platform::ImageView> mSyncprogrssImageBack_;
    std::shared_ptr<platform::ImageView> mSyncprogrssImageFront_;
    std::shared_ptr<platform::Label> mSyncProgreeLabel_;
    double step_ = 0.0;
    double limit_ = 0.0;
    platform::DelayedCalls progressSteps_;
};
