#pragma once

#include "Platform/UI/View.h"

#include <memory>

class VKTouchProtocol;

// A transparent view that turns touches into points for its delegate and passes none of them on.
// It takes touches exclusively, so no other view hears a finger while one is on it.
class VKTouchView : public platform::View {
public:
    static std::shared_ptr<VKTouchView> initWithFrame(const platform::Rect& frame);
    explicit VKTouchView(const platform::Rect& frame);

    // Not owned: the delegate owns this view.
    void setMDelegate(std::weak_ptr<VKTouchProtocol> delegate) { mDelegate_ = std::move(delegate); }
    std::shared_ptr<VKTouchProtocol> mDelegate() const { return mDelegate_.lock(); }

    void touchesBegan(const platform::Touches& touches, const platform::Event& event) override;
    void touchesMoved(const platform::Touches& touches, const platform::Event& event) override;
    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::Touches& touches, const platform::Event& event) override;

private:
    platform::Point locationOfAnyTouch(const platform::Touches& touches) const;

    std::weak_ptr<VKTouchProtocol> mDelegate_;
};
