#include "Classes/CaptureController/RootViewController.h"

#include "Platform/UI/View.h"

std::shared_ptr<RootViewController> RootViewController::create()
{
    return std::make_shared<RootViewController>();
}

// The camera's preview shows through where nothing is drawn.
void RootViewController::viewDidLoad()
{
    view()->setBackgroundColor(std::nullopt);
    mShouldStopVideoAtBackGround_ = false;
}
