#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/Control.h"

#include <optional>

namespace platform {

// A thumb on a horizontal track that picks a value between a minimum and a maximum. A finger
// that goes down on the thumb drags it; the value follows the finger's movement along the track
// and is reported as it changes (ValueChanged), or only when the finger lifts when the slider is
// not continuous. Disabled, it is drawn dimmed.
class Slider : public Control {
public:
    static constexpr double thumbSide = 23.0;

    static std::shared_ptr<Slider> create(const Rect& frame = {});
    explicit Slider(const Rect& frame = {});

    float value() const { return value_; }
    // Clamped to the range; reports nothing.
    void setValue(float value);
    float minimumValue() const { return minimumValue_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximumValue_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // Pictures in place of the drawn track and thumb. A track picture keeps its first
    // `leftCapWidth` points and stretches the rest along its part of the track (left of the thumb
    // for the minimum track, right of it for the maximum track); the thumb picture is centred on
    // the thumb.
    void setMinimumTrackImage(std::optional<Image> image, double leftCapWidth = 0);
    void setMaximumTrackImage(std::optional<Image> image, double leftCapWidth = 0);
    void setThumbImage(std::optional<Image> image);

    // Where the thumb is drawn for the current value, in the slider's bounds.
    Rect thumbRect() const;

    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void drawRect(BitmapContext& context, const Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }
    void stateDidChange() override { setNeedsDisplay(); }

private:
    double trackLength() const;
    void moveThumbBy(double points);

    struct TrackImage {
        Image image;
        double leftCapWidth = 0;
    };
    static void drawTrackImage(BitmapContext& context, const TrackImage& track, const Rect& rect);

    std::optional<TrackImage> minimumTrackImage_;
    std::optional<TrackImage> maximumTrackImage_;
    std::optional<Image> thumbImage_;
    float value_ = 0.0f;
    float minimumValue_ = 0.0f;
    float maximumValue_ = 1.0f;
    bool continuous_ = true;
    bool tracking_ = false;
    bool changedWhileTracking_ = false;
    double lastTouchX_ = 0.0;
};

}
