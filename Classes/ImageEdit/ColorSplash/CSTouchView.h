/*
 * Declares the view that passes its touch phases to a CSTouchDelegate. The delegate is set after
 * construction and is held weakly; until it is set, every touch is ignored.
 */
#pragma once

#include "Platform/UI/View.h"

#include <memory>

class CSTouchDelegate;

// A transparent view that draws nothing and hands every touch to its delegate.
class CSTouchView : public platform::View {
public:
    static std::shared_ptr<CSTouchView> initWithFrame(const platform::Rect& frame);
    explicit CSTouchView(const platform::Rect& frame);

    std::weak_ptr<CSTouchDelegate> mDeleagte() const { return mDeleagte_; }
    void setMDeleagte(std::weak_ptr<CSTouchDelegate> delegate) { mDeleagte_ = std::move(delegate); }

    void touchesBegan(const platform::Touches& touches, const platform::Event& event) override;
    void touchesMoved(const platform::Touches& touches, const platform::Event& event) override;
    void touchesEnded(const platform::Touches& touches, const platform::Event& event) override;
    void touchesCancelled(const platform::Touches& touches, const platform::Event& event) override;

private:
    std::weak_ptr<CSTouchDelegate> mDeleagte_;
};
