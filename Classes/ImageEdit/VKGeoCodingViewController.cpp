#include "Classes/ImageEdit/VKGeoCodingViewController.h"

#include "Classes/ImageEdit/StandInScreenView.h"

std::shared_ptr<VKGeoCodingViewController> VKGeoCodingViewController::initWithPhotoID(std::int64_t photoId)
{
    auto controller = std::make_shared<VKGeoCodingViewController>();
    controller->mPhotoID_ = photoId;
    return controller;
}

void VKGeoCodingViewController::loadView()
{
    std::weak_ptr<ViewController> weak = shared_from_this();
    setView(makeStandInScreenView("Geotag", [weak] {
        if (auto strong = weak.lock())
            strong->dismissModalViewController(true);
    }));
}
