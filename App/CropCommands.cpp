#include "App/CropCommands.h"

#include "App/Simulator.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKCropViewController.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/NavigationController.h"

#include <ostream>

using Arguments = std::vector<std::string>;

namespace {

// What the photo editor does around the crop tool, for trying the tool before the editor's
// menu reaches it: it holds the GL view with the photo's image manager, pushes the tool over it
// with the navigation bar hidden, and shows the result when the tool closes; "Done" goes back.
class CropHost : public platform::ViewController {
public:
    CropHost(std::shared_ptr<EAGLEditView> view, std::shared_ptr<VKImageManager> manager)
        : editView_(std::move(view))
        , manager_(std::move(manager))
    {
    }

    void loadView() override
    {
        ViewController::loadView();
        view()->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
        view()->addSubview(editView_);
        std::weak_ptr<ViewController> weak = shared_from_this();
        navigationItem().rightBarButtonItem = platform::BarButtonItem::withTitle(
            "Done", platform::BarButtonItemStyle::Done, [weak](platform::BarButtonItem&) {
                if (auto strong = weak.lock())
                    strong->dismissModalViewController(true);
            });
    }

    void viewWillAppear(bool) override
    {
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, false);
        if (editView_->activate()) {
            editView_->setMRenderer(manager_);
            editView_->drawView();
        }
    }

    void viewWillDisappear(bool) override
    {
        (void)editView_->activate();
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(true, false);
    }

private:
    std::shared_ptr<EAGLEditView> editView_;
    std::shared_ptr<VKImageManager> manager_;
};

bool cropTool(Simulator& simulator, const Arguments& arguments)
{
    if (!arguments.empty())
        return simulator.fail("usage: croptool");
    auto delegate = PelmoAppDelegate::appDelegate();
    auto root = delegate ? delegate->mRootViewController() : nullptr;
    if (!root || !delegate->mGLView())
        return simulator.fail("the application is not running");
    auto store = VKDataSource::sharedDataSource();
    auto photo = std::dynamic_pointer_cast<VKPhoto>(store->getMediaforID(store->getLastPhotoID()));
    auto full = photo ? photo->generateImage() : std::nullopt;
    if (!full)
        return simulator.fail("there is no photo to crop");
    auto screen = resizedImageWithAspectRatioBoundsInterpolationQuality(
        *full, { 320, 427 }, platform::InterpolationQuality::High);
    auto editView = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, delegate->mGLView()->shareGroup());
    if (!screen || !editView || !editView->activate())
        return simulator.fail("the editor's view cannot be made");
    auto manager = VKImageManager::initWithImage(*screen);
    auto host = std::make_shared<CropHost>(editView, manager);
    auto navigation = platform::NavigationController::create(host);
    root->presentModalViewController(navigation, false);
    auto tool = VKCropViewController::initWithNibNameBundleAndPhoto(
        "CropViewController", platform::Bundle::main(), photo);
    tool->setMImageManager(manager);
    navigation->pushViewController(tool, true);
    simulator.out() << "cropping photo " << photo->mPrimaryId() << " (" << full->pixelWidth() << " x "
                    << full->pixelHeight() << ")\n";
    return true;
}

}

std::vector<SimulatorCommand> cropCommands()
{
    return {
        { "croptool", "", "open the crop tool on the newest photo, as the photo editor does", { "croptool" },
            cropTool },
    };
}
