#pragma once

#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/MediaFixture.h"
#include "Classes/Model/VKPhoto.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"

#include <memory>

// The library of a fresh home and, over a root screen in a window, the web image search's
// navigation stack with the editor pushed on it (parent 2), on virtual time.
class EditorFixture : public MediaFixture {
protected:
    ~EditorFixture() override
    {
        window.reset();
        search.reset();
        root.reset();
        editor.reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
        platform::ActionSheet::resetRecord();
        platform::AlertView::resetRecord();
        platform::RunLoop::resetMain();
    }

    // A library photo with its three files; `saved` marks it saved as an edited or captured photo is.
    std::shared_ptr<VKPhoto> addPhoto(const platform::Image& image, bool saved = true, int resolution = 2)
    {
        auto photoRecord = std::dynamic_pointer_cast<VKPhoto>(
            store()->getMediaforID(store()->createAndAddPhoto(image)));
        EXPECT_TRUE(photoRecord);
        EXPECT_TRUE(saved ? photoRecord->saveOriginalImage(image) : photoRecord->saveOriginalImageInBG(image));
        EXPECT_TRUE(photoRecord->saveMediumImage(image));
        EXPECT_TRUE(photoRecord->saveThumbImage(image));
        photoRecord->setResolutionIndex(static_cast<std::int16_t>(resolution));
        if (!saved)
            photoRecord->setMOriginialImage(std::nullopt);
        return photoRecord;
    }

    void open(const std::shared_ptr<VKPhoto>& photoRecord)
    {
        editor = VKEditController::create();
        editor->preProcessPhoto(photoRecord->mPrimaryId());
        editor->setMParentNavigator(VKEditParentWebSearch);
        search->pushViewController(editor, false);
        settle();
    }

    // The delayed steps (loading, closing the menu) and animations run.
    static void settle() { platform::RunLoop::main().runFor(1.0); }

    // The button with the accessibility label on screen: the editor's or its navigation bar's.
    std::shared_ptr<platform::Button> button(const std::string& label) const
    {
        return std::dynamic_pointer_cast<platform::Button>(find(window, label));
    }
    void tap(const std::string& label)
    {
        auto control = button(label);
        ASSERT_TRUE(control) << label;
        control->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
        settle();
    }
    // The tool flags reach the editor as a tool's notification does, and the editor shows again
    // as it does when the tool goes.
    void reappear()
    {
        search->pushViewController(std::make_shared<platform::ViewController>(), false);
        search->popViewController(false);
        settle();
    }

    bool editorShown() const { return search->topViewController() == editor; }

    template <typename ViewType>
    static std::shared_ptr<platform::View> find(const std::shared_ptr<ViewType>& view, const std::string& label)
    {
        if (view->accessibilityLabel() == label)
            return view;
        for (const auto& child : view->subviews())
            if (auto found = find(child, label))
                return found;
        return nullptr;
    }

    platform::VirtualClock clock;
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
    std::shared_ptr<platform::NavigationController> search;
    std::shared_ptr<VKEditController> editor;

    void SetUp() override
    {
        MediaFixture::SetUp();
        window->makeKeyAndVisible();
        window->addSubview(root->view());
        search = platform::NavigationController::create(std::make_shared<platform::ViewController>());
        root->presentModalViewController(search, false);
    }
};
