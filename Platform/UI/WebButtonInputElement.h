#pragma once

#include "Platform/UI/WebBorderBoxElement.h"

namespace platform {

// A push button: an input shown as one (submit, button, reset), or a <button>. Its width and
// height are its border box's, as in browsers. An input's content is its caption, one line of its
// font, unless the page gives it a width or height; its padding and borders go round that as
// browsers put them. A fixed width cuts long captions off. A <button>'s own content sits in the
// middle of its box, centred across unless the page aligns it otherwise. A button
// keeps the platform's look (the default style's) until the page gives it a background or borders
// of its own, which take the whole look over, rounded corners included.
class WebButtonInputElement final : public WebBorderBoxElement {
public:
    static bool isButtonInput(const litehtml::tchar_t* tag, const litehtml::string_map& attributes);

    explicit WebButtonInputElement(const std::shared_ptr<litehtml::document>& document);

    void parse_styles(bool isReparse) override;
    int render(int x, int y, int maxWidth, bool secondPass = false) override;

private:
    bool hasPlatformLook() const;
};

}
