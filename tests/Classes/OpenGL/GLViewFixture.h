#pragma once

#include "Classes/OpenGL/CRenderElement.h"
#include "Classes/OpenGL/CTextureManager.h"
#include "Classes/OpenGL/EAGLView.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLLayer.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using RGB = std::array<std::uint8_t, 3>;

inline constexpr RGB red { 255, 0, 0 };
inline constexpr RGB blue { 0, 0, 255 };
inline constexpr RGB white { 255, 255, 255 };

// A renderer that draws whatever the case gives it.
class DrawingRenderer : public GLUpdateProtocol {
public:
    explicit DrawingRenderer(std::function<void()> draw)
        : draw_(std::move(draw))
    {
    }
    void drawSelf() override { draw_(); }

private:
    std::function<void()> draw_;
};

// A fresh home and the shared GL view (320 x 480 points), its context current.
class GLViewFixture : public testing::Test {
protected:
    ~GLViewFixture() override
    {
        if (view && view->activate())
            CTextureManager::sharedManager()->UnloadTextures();
        view.reset();
        (void)platform::GLContext::setCurrentContext(nullptr);
    }

    void SetUp() override { ASSERT_TRUE(view) << "no GL context"; }

    // One redraw with `draw` as the renderer; the frame the view presented.
    platform::Image redraw(std::function<void()> draw)
    {
        view->setMRenderer(std::make_shared<DrawingRenderer>(std::move(draw)));
        view->drawSelf();
        return *view->glLayer()->presentedFrame();
    }

    // The texture over the whole view.
    platform::Image drawTexture(GLuint texture)
    {
        return redraw([texture] {
            CRenderElement element;
            element.setMDisaplayRect({ 0, 0, 320, 480 });
            element.drawSelf(texture);
        });
    }

    static RGB pixel(const platform::Image& image, int x, int y)
    {
        const std::uint8_t* p = image.pixels().row(y) + x * 4;
        return { p[0], p[1], p[2] };
    }

    TestHome home;
    std::shared_ptr<EAGLView> view = EAGLView::create({ 0, 0, 320, 480 });
};
