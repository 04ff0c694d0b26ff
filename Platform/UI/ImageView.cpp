/*
 * Shows either a still picture or, while animating, a cycle of animationImages driven by a
 * repeating ScheduledCall on the current run loop. While it animates, setImage only stores the
 * picture; stopping puts it back on the layer.
 */
#include "Platform/UI/ImageView.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/ScheduledCall.h"

namespace platform {

std::shared_ptr<ImageView> ImageView::create(const Rect& frame)
{
    return std::make_shared<ImageView>(frame);
}

std::shared_ptr<ImageView> ImageView::withImage(std::optional<Image> image)
{
    auto view = create(image ? Rect { { 0, 0 }, image->size() } : Rect {});
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    // An image view takes no touches unless this is turned back on.
    setUserInteractionEnabled(false);
}

ImageView::~ImageView()
{
    stopAnimating();
}

void ImageView::setImage(std::optional<Image> image)
{
    image_ = std::move(image);
    if (!isAnimating())
        layer().setContents(image_);
}

Size ImageView::sizeThatFits(Size size) const
{
    return image_ ? image_->size() : size;
}

void ImageView::startAnimating()
{
    if (isAnimating() || animationImages_.empty())
        return;
    // The duration is shared evenly: 2 s over 4 images gives 0.5 s each; a duration of zero or
    // less gives 1/30 s.
    const double perFrame = animationDuration_ > 0 ? animationDuration_ / static_cast<double>(animationImages_.size())
                                                   : 1.0 / 30.0;
    frame_ = 0;
    passes_ = 0;
    showFrame(0);
    // The call holds the view weakly: a view dropped while animating stops with it.
    animation_ = std::make_shared<ScheduledCall>(
        [weak = std::weak_ptr<View>(shared_from_this())] {
            if (auto view = std::static_pointer_cast<ImageView>(weak.lock()))
                view->advance();
        },
        Clock::duration(perFrame), ScheduledCall::Repeats::Yes);
    // The first advance comes one period later, because frame 0 is already shown.
    RunLoop::current().schedule(animation_, Clock::now() + Clock::duration(perFrame));
}

void ImageView::stopAnimating()
{
    if (!animation_)
        return;
    animation_->cancel();
    animation_.reset();
    layer().setContents(image_);
}

void ImageView::advance()
{
    // A repeat count of 0 loops forever. With 3 images and a count of 2, six advances show
    // 0,1,2,0,1,2 and then the still picture returns.
    if (++frame_ == animationImages_.size()) {
        frame_ = 0;
        if (animationRepeatCount_ > 0 && ++passes_ == animationRepeatCount_)
            return stopAnimating();
    }
    showFrame(frame_);
}

void ImageView::showFrame(std::size_t index)
{
    layer().setContents(animationImages_[index]);
}

}
