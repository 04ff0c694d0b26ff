#include "Classes/ImageEdit/VKEditController.h"

#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKDataSource.h"

std::shared_ptr<VKEditController> VKEditController::create()
{
    return std::make_shared<VKEditController>();
}

VKEditController::VKEditController() = default;

VKEditController::~VKEditController() = default;

void VKEditController::preProcessPhoto(std::int64_t mediaId)
{
    mActivePhotoId_ = mediaId;
}

void VKEditController::loadView()
{
    ViewController::loadView();
}

void VKEditController::viewDidLoad()
{
}
void VKEditController::viewWillAppear(bool)
{
}
void VKEditController::viewDidAppear(bool)
{
}
void VKEditController::viewWillDisappear(bool)
{
}
void VKEditController::viewDidDisappear(bool)
{
}

void VKEditController::addNewTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->addTagToMedia(tag, mActivePhotoId_);
}

void VKEditController::selectTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->addTagToMedia(tag, mActivePhotoId_);
}

void VKEditController::deSelectTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->removeTagForMedia(tag, mActivePhotoId_);
}

void VKEditController::removeSelectedTag(const std::string& tag)
{
    VKDataSource::sharedDataSource()->removeTagForMedia(tag, mActivePhotoId_);
}

void VKEditController::actionSheetClickedButtonAtIndex(platform::ActionSheet&, int)
{
}
void VKEditController::alertViewClickedButtonAtIndex(platform::AlertView&, int)
{
}
