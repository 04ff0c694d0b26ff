#include "Classes/ImageEdit/VKTagsController.h"

#include "Classes/ImageEdit/StandInScreenView.h"

std::shared_ptr<VKTagsController> VKTagsController::initWithDelegatePhotoID(
    std::weak_ptr<VKTagUpdateProtocol> delegate, std::optional<std::int64_t> photoId)
{
    auto controller = std::make_shared<VKTagsController>();
    controller->mDelegate_ = std::move(delegate);
    controller->mPhotoID_ = photoId;
    return controller;
}

void VKTagsController::loadView()
{
    std::weak_ptr<ViewController> weak = shared_from_this();
    setView(makeStandInScreenView("Tags", [weak] {
        if (auto strong = weak.lock())
            strong->dismissModalViewController(true);
    }));
}
