#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/View.h"

std::shared_ptr<VKVideoEditController> VKVideoEditController::create()
{
    return std::make_shared<VKVideoEditController>();
}

void VKVideoEditController::preProcessPhoto(std::int64_t mediaId)
{
    mActiveVideoId_ = mediaId;
}

void VKVideoEditController::goBack()
{
    // Whoever opened the screen presented it (inside its navigation controller when it has one),
    // so dismissing that presented screen goes back to the browser or the camera alike.
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
    else
        dismissModalViewController(true);
}

void VKVideoEditController::loadView()
{
    ViewController::loadView();
    view()->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    mDisplayImage_ = platform::ImageView::create(platform::Rect { 0, 0, 320, 427 });
    mDisplayImage_->setAccessibilityLabel("Video");
    view()->addSubview(mDisplayImage_);
}

void VKVideoEditController::viewDidLoad()
{
    setTitle(platform::localizedString("Video Edit"));
    if (auto media = VKDataSource::sharedDataSource()->getMediaforID(mActiveVideoId_))
        mDisplayImage_->setImage(platform::Image::fromFile(media->getMediumImagePath()));
    std::weak_ptr<ViewController> weak = shared_from_this();
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
        platform::localizedString("Done"), platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
            if (auto strong = std::static_pointer_cast<VKVideoEditController>(weak.lock()))
                strong->goBack();
        });
}

void VKVideoEditController::viewWillAppear(bool)
{
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}
