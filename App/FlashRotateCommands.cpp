#include "App/FlashRotateCommands.h"

#include "App/Simulator.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/CaptureController/RootViewController.h"
#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKFlashController.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/ImageEdit/VKRotateController.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Screen.h"

using Arguments = std::vector<std::string>;

namespace {

// The editor's GL view and manager, kept while a tool shows, as the editor keeps them.
struct EditorStandIn {
    std::shared_ptr<EAGLEditView> view;
    std::shared_ptr<VKImageManager> manager;
};

EditorStandIn& editor()
{
    static EditorStandIn standIn;
    return standIn;
}

bool openTool(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 1 || (arguments[0] != "flash" && arguments[0] != "rotate"))
        return simulator.fail("usage: tool flash | tool rotate");
    auto delegate = PelmoAppDelegate::appDelegate();
    auto dataSource = VKDataSource::sharedDataSource();
    const auto id = dataSource->getLastPhotoID();
    auto photo = std::dynamic_pointer_cast<VKPhoto>(dataSource->getMediaforID(id));
    auto full = dataSource->getImageforID(id);
    if (!delegate || !delegate->mGLView() || !photo || !full)
        return simulator.fail("tool: there is no photo to edit");
    const double scale = platform::Screen::mainScreen().scale();
    auto screen = resizedImageWithAspectRatioBoundsInterpolationQuality(
        *full, { 320 * scale, 427 * scale }, platform::InterpolationQuality::High);
    EditorStandIn& standIn = editor();
    standIn.view = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, delegate->mGLView()->shareGroup());
    if (!screen || !standIn.view || !standIn.view->activate())
        return simulator.fail("tool: the editor's picture could not be made");
    standIn.manager = VKImageManager::initWithImage(*screen);

    std::shared_ptr<platform::ViewController> tool;
    if (arguments[0] == "flash") {
        auto flash = VKFlashController::initWithNibNameBundleAndPhoto(
            "VKFlashController", platform::Bundle::main(), photo);
        flash->setMImageManager(standIn.manager);
        tool = flash;
    } else {
        auto rotate = VKRotateController::initWithNibNameBundleAndPhoto(
            "VKRotateController", platform::Bundle::main(), photo);
        rotate->setMImageManager(standIn.manager);
        tool = rotate;
    }
    auto navigation = platform::NavigationController::create(tool);
    navigation->setNavigationBarHidden(true, false);
    delegate->mRootViewController()->presentModalViewController(navigation, false);
    return true;
}

}

std::vector<SimulatorCommand> flashRotateCommands()
{
    return {
        { "tool", "flash | rotate", "opens the fill-flash or rotate tool on the newest photo, as the editor does",
            { "tool flash", "tool rotate" }, openTool },
    };
}
