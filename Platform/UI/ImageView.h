#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class ScheduledCall;

// Shows a picture fitted by its content mode, or cycles through a list of pictures while
// animating (frames change on the run loop's clock). Takes no touches unless told to.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {});
    static std::shared_ptr<ImageView> withImage(std::optional<Image> image);
    explicit ImageView(const Rect& frame = {});
    ~ImageView() override;

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);

    const std::vector<Image>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<Image> images) { animationImages_ = std::move(images); }
    // The time for one pass through the images; 0 means 1/30 s an image.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    // 0 means forever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return static_cast<bool>(animation_); }

    Size sizeThatFits(Size size) const override;

private:
    void showFrame(std::size_t index);
    void advance();

    std::optional<Image> image_;
    std::vector<Image> animationImages_;
    double animationDuration_ = 0.0;
    int animationRepeatCount_ = 0;
    std::shared_ptr<ScheduledCall> animation_;
    std::size_t frame_ = 0;
    int passes_ = 0;
};

}
