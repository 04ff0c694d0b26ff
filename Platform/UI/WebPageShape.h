#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a page's HTML will come out in litehtml, measured before litehtml builds it: how deep its
// elements go, how much memory its document will take, and what its viewport asks for. litehtml makes an object of each
// element (about 2.5 KB with its style and attributes) and of each word, white-space character and CJK character
// (about 300 bytes), so their count is what bounds the memory a page takes; past a budget, the page
// is cut where the budget runs out.
struct WebPageShape {
    static constexpr std::size_t elementBytes = 2560;
    static constexpr std::size_t textBytes = 320;

    std::size_t depth = 0;
    // What litehtml's objects for the page (as far as it is cut) will take, roughly.
    std::size_t bytes = 0;
    // Where to cut the HTML so that what comes before keeps within the budget.
    std::optional<std::size_t> cutAt;
    // The content of the page's <meta name="viewport">, empty where it has none.
    std::string viewport;

    static WebPageShape measure(std::string_view html, std::size_t maximumBytes);
};

}
