#pragma once

// litehtml's own headers need its main one first.
#include <litehtml/litehtml.h>

namespace platform {

// A list item numbered with all its siblings at once (WebLayoutBounds), before the layout. The list
// item of litehtml 0.6 numbers itself at its first layout by counting the items before it, which
// takes a list of 30,000 items hundreds of millions of steps; this one leaves its number as it
// was given.
class WebListItemElement final : public litehtml::html_tag {
public:
    static bool isListItem(const litehtml::tchar_t* tag);

    explicit WebListItemElement(const std::shared_ptr<litehtml::document>& document);
};

}
