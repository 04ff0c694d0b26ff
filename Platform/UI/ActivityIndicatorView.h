#pragma once

#include "Platform/UI/View.h"

#include <memory>

namespace platform {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// A spinner that says work is under way. It is drawn as a ring of spokes; the spinning itself is
// not animated, since the compositor shows end states, not frames between.
class ActivityIndicatorView : public View {
public:
    static std::shared_ptr<ActivityIndicatorView> create(ActivityIndicatorViewStyle style);
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style);

    ActivityIndicatorViewStyle style() const { return style_; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // When set, the indicator is hidden whenever it is not spinning.
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    ActivityIndicatorViewStyle style_;
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
};

}
