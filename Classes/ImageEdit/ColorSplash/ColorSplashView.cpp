/*
 * Creates the view and draws its optional image stretched over the whole bounds, limited to the
 * rectangle being redrawn; with no image nothing is drawn.
 */
#include "Classes/ImageEdit/ColorSplash/ColorSplashView.h"

#include "Platform/Graphics/BitmapContext.h"

std::shared_ptr<ColorSplashView> ColorSplashView::initWithFrame(const platform::Rect& frame)
{
    return std::make_shared<ColorSplashView>(frame);
}

ColorSplashView::ColorSplashView(const platform::Rect& frame)
    : View(frame)
{
}

void ColorSplashView::drawRect(platform::BitmapContext& context, const platform::Rect& rect)
{
    if (!mImage_)
        return;
    // Saving and restoring the state keeps the clip from narrowing later drawing on the same
    // context.
    context.saveGState();
    context.clipToRect(rect);
    context.drawImageInRect(*mImage_, bounds());
    context.restoreGState();
}
