#pragma once

#include <optional>
#include <string_view>

namespace platform {

// What a page's <meta name="viewport" content="..."> asks of the view it is shown in: the width
// to lay it out at, in CSS pixels, which the view then scales to its own width, as the handset's
// web view does. The width keeps to 200 to 10,000 pixels; `device-width` is the view's own.
class WebViewport {
public:
    static std::optional<int> layoutWidth(std::string_view content, int viewWidth);
};

}
