#pragma once

#include <litehtml/litehtml.h>

namespace platform {

// An element whose height, like its width, is its border box's where its style says
// `box-sizing: border-box`: litehtml takes a border box's width without its padding and borders,
// but its height with them. Buttons and menus are sized so by default, as in browsers.
class WebBorderBoxElement : public litehtml::html_tag {
public:
    static bool isMenu(const litehtml::tchar_t* tag);

    explicit WebBorderBoxElement(const std::shared_ptr<litehtml::document>& document);

    bool get_predefined_height(int& height) const override;
};

}
