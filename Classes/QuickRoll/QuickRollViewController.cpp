#include "Classes/QuickRoll/QuickRollViewController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

#include <string>

std::shared_ptr<QuickRollViewController> QuickRollViewController::create()
{
    return std::make_shared<QuickRollViewController>();
}

void QuickRollViewController::preProcessPhoto(std::int64_t mediaId)
{
    processedMediaIds_.push_back(mediaId);
    if (auto media = VKDataSource::sharedDataSource()->getMediaforID(mediaId))
        media->generateThumbnail();
}

void QuickRollViewController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(platform::Color { 0.1, 0.1, 0.1, 1.0 });
    countLabel_ = platform::Label::create(platform::Rect { 0, 200, 320, 40 });
    countLabel_->setTextAlignment(platform::TextAlignment::Center);
    countLabel_->setTextColor(platform::Color::white(1.0));
    countLabel_->setBackgroundColor(std::nullopt);
    view()->addSubview(countLabel_);
    std::weak_ptr<ViewController> weak = shared_from_this();
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Camera"), platform::BarButtonItemStyle::Bordered, [weak](platform::BarButtonItem&) {
            if (auto strong = weak.lock())
                strong->dismissModalViewController(true);
        });
}

void QuickRollViewController::viewWillAppear(bool)
{
    setTitle(platform::localizedString(mDisplayMode_ == 0 ? "Review Photos" : "Vudod Uviz"));
    countLabel_->setText(std::to_string(processedMediaIds_.size()) + " " + platform::localizedString("new photos"));
}
