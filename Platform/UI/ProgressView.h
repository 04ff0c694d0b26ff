#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {

// The look of a progress bar: the default one for screens, or the lighter one for bars and alerts.
enum class ProgressViewStyle { Default, Bar };

// A bar that fills from the left as a task goes on, from 0 (empty) to 1 (full).
class ProgressView : public View {
public:
    static std::shared_ptr<ProgressView> create(ProgressViewStyle style, const Rect& frame = {});
    ProgressView(ProgressViewStyle style, const Rect& frame);

    ProgressViewStyle progressViewStyle() const { return style_; }
    float progress() const { return progress_; }
    // Clamped to 0 ... 1.
    void setProgress(float progress);

    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    ProgressViewStyle style_;
    float progress_ = 0;
};

}
