/*
 * Builds the editor for one medium, choosing the video or photo screen by the flag, and wraps it
 * in a new navigation controller.
 */
#include "Classes/QuickRoll/EditScreens.h"

#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/VideoRecorder/Edit/VKVideoEditController.h"
#include "Platform/UI/NavigationController.h"

std::shared_ptr<platform::NavigationController> makeEditScreen(std::int64_t mediaId, bool isVideo)
{
    std::shared_ptr<platform::ViewController> screen;
    if (isVideo) {
        auto video = VKVideoEditController::create();
        video->setMActiveVideoId(mediaId);
        video->setMRootNavigator(1);
        screen = video;
    } else {
        auto editor = VKEditController::create();
        // The photo editor loads the medium by id before it is told which screen opened it.
        editor->preProcessPhoto(mediaId);
        editor->setMParentNavigator(VKEditParentBrowser);
        screen = editor;
    }
    return platform::NavigationController::create(screen);
}
