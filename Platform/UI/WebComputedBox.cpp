#include "Platform/UI/WebComputedBox.h"

#include "Platform/UI/WebTableDisplay.h"

namespace platform {

namespace {

// litehtml keeps an element's computed box in members that only its own classes may set. A
// pointer to such a member, named through a class derived from litehtml's, reaches them on any of
// its elements; the class is never made.
class Box final : public litehtml::html_tag {
public:
    Box() = delete;

    static void setDisplay(litehtml::html_tag& element, litehtml::style_display display)
    {
        element.*(&Box::m_display) = display;
    }

    static void setFloat(litehtml::html_tag& element, litehtml::element_float side) { element.*(&Box::m_float) = side; }

    static void setPosition(litehtml::html_tag& element, litehtml::element_position position)
    {
        element.*(&Box::m_el_position) = position;
    }
};

bool isOutOfFlow(litehtml::element_position position)
{
    return position == litehtml::element_position_absolute || position == litehtml::element_position_fixed;
}

}

void WebComputedBox::layOutAsBlock(litehtml::element& element)
{
    auto* tag = dynamic_cast<litehtml::html_tag*>(&element);
    if (!tag)
        return;
    const auto display = tag->get_display();
    if (display != litehtml::display_none)
        Box::setDisplay(*tag, WebTableDisplay::isColumn(display) ? litehtml::display_none : litehtml::display_block);
    Box::setFloat(*tag, litehtml::float_none);
    if (isOutOfFlow(tag->get_element_position()))
        Box::setPosition(*tag, litehtml::element_position_static);
}

void WebComputedBox::stopFloating(litehtml::element& element)
{
    if (auto* tag = dynamic_cast<litehtml::html_tag*>(&element))
        Box::setFloat(*tag, litehtml::float_none);
}

void WebComputedBox::hide(litehtml::element& element)
{
    if (auto* tag = dynamic_cast<litehtml::html_tag*>(&element))
        Box::setDisplay(*tag, litehtml::display_none);
}

}
