#pragma once

#include <litehtml/litehtml.h>

namespace platform {

// A <textarea> of a page. Its text is the web view's text field's to show (WebFormControls puts
// one over the box); the page draws only the box, or the text would show twice, one copy offset
// from the other.
class WebTextAreaElement final : public litehtml::html_tag {
public:
    static bool isTextArea(const litehtml::tchar_t* tag);

    explicit WebTextAreaElement(const std::shared_ptr<litehtml::document>& document);

    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip, litehtml::draw_flag flag,
        int zindex) override;
};

}
