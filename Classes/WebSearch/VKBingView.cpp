/*
 * Creates the root view and, on layout, puts a frame taller than maximumHeight back to 320 x 416
 * at y 44.
 */
#include "Classes/WebSearch/VKBingView.h"

std::shared_ptr<VKBingView> VKBingView::create(const platform::Rect& frame)
{
    return std::make_shared<VKBingView>(frame);
}

void VKBingView::layoutSubviews()
{
    if (frame().size.height > maximumHeight)
        setFrame({ 0, 44, 320, maximumHeight });
}
