#include "Classes/Model/VKUIViewCategory.h"

#include "Platform/UI/View.h"

void removeAllSubviews(platform::View& view)
{
    // Each removal changes the list, so always take the last one left.
    while (!view.subviews().empty())
        view.subviews().back()->removeFromSuperview();
}
