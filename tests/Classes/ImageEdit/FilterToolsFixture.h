#pragma once

#include "Classes/ImageEdit/EAGLEditView.h"
#include "Classes/ImageEdit/VKImageManager.h"
#include "Classes/Model/VKPhoto.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Window.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

// A photo open in the editor as far as the tools see it: the shared GL view, the editor's GL view
// and image manager over a 320 x 240 picture, and a navigation controller in a window to push a
// tool on. Time is virtual: a test moves it on to let animations end.
class FilterToolsFixture : public testing::Test {
protected:
    static constexpr int pictureWidth = 320;
    static constexpr int pictureHeight = 240;
    // Where the fitted picture's top row lands in the 320 x 427 view.
    static constexpr int pictureTop = 427 - (427 - pictureHeight) / 2 - pictureHeight;

    void SetUp() override
    {
        ASSERT_TRUE(shared);
        editView = EAGLEditView::initWithFrame({ 0, 0, 320, 427 }, shared->shareGroup());
        ASSERT_TRUE(editView);
        // The editor has shown it before a tool borrows it.
        editView->layoutSubviews();
        manager = VKImageManager::initWithImage(picture(pictureWidth, pictureHeight));
        photo = VKPhoto::initWithUIImage(picture(pictureWidth, pictureHeight));
        root = std::make_shared<platform::ViewController>();
        navigation = platform::NavigationController::create(root);
        window->addSubview(navigation->view());
    }
    void TearDown() override
    {
        window->touchCancel();
        navigation.reset();
        root.reset();
        window.reset();
        manager.reset();
        editView.reset();
        shared.reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
    }

    // Every channel varies on its own and the picture has flat and busy parts, so that a pass that
    // is skipped, doubled or fed the wrong source shows.
    static platform::Image picture(int width, int height)
    {
        auto pixels = platform::PixelBuffer::allocate(width, height, platform::PixelFormat::RGBX);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = pixels->row(y) + x * 4;
                p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
                p[2] = static_cast<std::uint8_t>(((x / 8 + y / 8) % 2) ? 200 : 40);
                p[3] = 255;
            }
        return platform::Image(pixels);
    }

    void settle(double seconds = 1.0) { platform::RunLoop::main().runFor(seconds); }

    // Pushes a tool over the photo as the editor does: made with the photo, given the editor's
    // manager and GL view.
    template <typename Tool> std::shared_ptr<Tool> push(const char* nib)
    {
        auto tool = Tool::initWithNibNameBundleAndPhoto(nib, platform::Bundle::main(), photo);
        tool->setMImageManager(manager);
        tool->setMGLEditView(editView);
        navigation->pushViewController(tool, true);
        settle();
        return tool;
    }

    void tapView(const platform::View& view)
    {
        window->tap(view.convertPointToView({ view.bounds().midX(), view.bounds().midY() }, nullptr));
        settle();
    }

    // What the editor's view shows now.
    platform::Image shown() const { return editView->glLayer()->presentedFrame().value(); }

    // The largest difference of a colour channel between the view and the engine's render of the
    // whole picture with the effects, made afresh through every pass.
    int differenceFromFreshRender(const platform::Image& frame, const _Effects& effects)
    {
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(manager->bufferSize()));
        EXPECT_TRUE(manager->renderToBufferWidthHeightDstBufferEffectSetRenderMode(
            manager->getOriginalImageData(), pictureWidth, pictureHeight, expected.data(), effects, 0));
        int worst = 0;
        for (int y = 0; y < pictureHeight; ++y)
            for (int x = 0; x < pictureWidth; ++x) {
                const std::uint8_t* seen = frame.pixels().row(pictureTop + y) + x * 4;
                const std::uint8_t* wanted = expected.data() + (static_cast<std::size_t>(y) * pictureWidth + x) * 4;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(seen[c] - wanted[c]));
            }
        return worst;
    }

    static _Effects effectsWith(std::initializer_list<std::pair<int, float>> set)
    {
        _Effects effects = _Effects::resetSet();
        for (const auto& [effect, value] : set) {
            effects.bEffectsList[static_cast<std::size_t>(effect)] = true;
            effects.fEffectsValue[static_cast<std::size_t>(effect)] = value;
        }
        return effects;
    }

    TestHome home;
    platform::VirtualClock clock;
    std::shared_ptr<EAGLView> shared = EAGLView::create({ 0, 0, 320, 480 });
    std::shared_ptr<EAGLEditView> editView;
    std::shared_ptr<VKImageManager> manager;
    std::shared_ptr<VKPhoto> photo;
    std::shared_ptr<platform::Window> window = platform::Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<platform::NavigationController> navigation;
};
