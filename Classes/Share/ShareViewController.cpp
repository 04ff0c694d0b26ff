#include "Classes/Share/ShareViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"

#include <string>

std::shared_ptr<ShareViewController> ShareViewController::create()
{
    return std::make_shared<ShareViewController>();
}

void ShareViewController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(platform::Color { 0.1, 0.1, 0.1, 1 });
    countLabel_ = platform::Label::create(platform::Rect { 0, 200, 320, 40 });
    countLabel_->setTextAlignment(platform::TextAlignment::Center);
    countLabel_->setTextColor(platform::Color::white(1.0));
    countLabel_->setBackgroundColor(std::nullopt);
    view()->addSubview(countLabel_);
}

void ShareViewController::viewDidLoad()
{
    setTitle(platform::localizedString("Share"));
    countLabel_->setText(std::to_string(mediaIds_.size()) + " " + platform::localizedString("photos to share"));
    std::weak_ptr<ViewController> weak = shared_from_this();
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Done"), platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
            auto strong = weak.lock();
            if (auto navigation = strong ? strong->navigationController() : nullptr)
                navigation->dismissModalViewController(true);
        });
}
