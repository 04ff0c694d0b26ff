#pragma once

#include <litehtml/litehtml.h>

namespace platform {

// An input shown as a push button (submit, button, reset): as wide as its caption, as browsers
// make it, unless the page gives it a width. A fixed width cuts long captions off.
class WebButtonInputElement final : public litehtml::html_tag {
public:
    static bool isButtonInput(const litehtml::tchar_t* tag, const litehtml::string_map& attributes);

    explicit WebButtonInputElement(const std::shared_ptr<litehtml::document>& document);

    void parse_styles(bool isReparse) override;
};

}
