#include "Classes/ImageEdit/ColorSplash/ColorSplashTestViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"

std::shared_ptr<ColorSplashTestViewController> ColorSplashTestViewController::initWithPhoto(
    std::shared_ptr<VKPhoto> photo)
{
    auto controller = std::make_shared<ColorSplashTestViewController>();
    controller->mPhoto_ = std::move(photo);
    return controller;
}

void ColorSplashTestViewController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(platform::Color { 0.1, 0.1, 0.1, 1.0 });
    setTitle(platform::localizedString("Colour Splash"));
    std::weak_ptr<ViewController> weak = shared_from_this();
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Done"), platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
            if (auto strong = weak.lock(); strong && strong->navigationController())
                strong->navigationController()->popViewController(true);
        });
}
