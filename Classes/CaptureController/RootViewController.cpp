#include "Classes/CaptureController/RootViewController.h"

#include "Platform/UI/Button.h"
#include "Platform/UI/View.h"

std::shared_ptr<RootViewController> RootViewController::create()
{
    return std::make_shared<RootViewController>();
}

std::shared_ptr<RootViewController> RootViewController::cameraScreenOfView(const std::shared_ptr<platform::View>& view)
{
    for (auto current = view; current; current = current->superview()) {
        if (auto* screen = dynamic_cast<RootViewController*>(current->nextResponder()))
            return std::static_pointer_cast<RootViewController>(screen->shared_from_this());
    }
    return nullptr;
}

// The camera's preview shows through where nothing is drawn.
void RootViewController::viewDidLoad()
{
    view()->setBackgroundColor(std::nullopt);
    mShouldStopVideoAtBackGround_ = false;
    mBottomBarView_ = platform::View::create({ 0, 408, 320, 72 });
    view()->addSubview(mBottomBarView_);
    mQuickRollButton_ = platform::Button::create(platform::ButtonType::Custom, { 68, 15, 45, 45 });
    mBottomBarView_->addSubview(mQuickRollButton_);
}

void RootViewController::insertBottomBarAboveView(const std::shared_ptr<platform::View>& below)
{
    view()->insertSubviewBelowSubview(below, mBottomBarView_);
}

void RootViewController::bringBottomBarToFront()
{
    view()->bringSubviewToFront(mBottomBarView_);
}
