/*
 * Declares a view that holds an optional image, which its drawRect paints over the bounds; an
 * empty image leaves the view blank.
 */
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/UI/View.h"

#include <memory>
#include <optional>

// A plain view that draws one picture scaled into its bounds.
class ColorSplashView : public platform::View {
public:
    static std::shared_ptr<ColorSplashView> initWithFrame(const platform::Rect& frame);
    explicit ColorSplashView(const platform::Rect& frame);

    const std::optional<platform::Image>& mImage() const { return mImage_; }
    // Takes the image by value and moves it in; nothing here asks for a redraw.
    void setMImage(std::optional<platform::Image> image) { mImage_ = std::move(image); }

    void drawRect(platform::BitmapContext& context, const platform::Rect& rect) override;

protected:
    bool drawsContent() const override { return true; }

private:
    // Stays empty until setMImage is called.
    std::optional<platform::Image> mImage_;
};
