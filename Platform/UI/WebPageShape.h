#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a page's HTML will come out in litehtml, measured before litehtml builds it: where to cut it,
// how much memory its document will take, and what its viewport asks for. litehtml makes an object of each
// element (about 2.5 KB with its style and attributes) and of each word, white-space character and CJK character
// (about 300 bytes), so their count is what bounds the memory a page takes; past a budget, the page
// is cut where the budget runs out. It is cut too before the first element deeper than a limit
// (litehtml walks the tree recursively). The page is scanned (WebMarkupScan) before it is parsed,
// and parsed as litehtml will parse it but within a budget of counted work (WebMarkupParser), so
// that no markup takes either parse past its time or memory, and the same page is cut at the same
// place on any machine: a page whose parse runs out of work is cut to its beginning; one whose
// parse cannot keep within the budget even so is refused.
struct WebPageShape {
    static constexpr std::size_t elementBytes = 2560;
    static constexpr std::size_t textBytes = 320;
    // Each byte of a word past `longWord` costs `longWordBytes` besides: litehtml holds a word
    // whole, and the container measures and draws its glyphs whole, in the memory and time of
    // many words.
    static constexpr std::size_t longWord = 64;
    static constexpr std::size_t longWordBytes = 64;
    // Each attribute besides: litehtml's copy and gumbo's, held at once while litehtml builds the page.
    static constexpr std::size_t attributeBytes = 320;

    // What litehtml's objects for the page (as far as it is cut) will take, roughly.
    std::size_t bytes = 0;
    // Where to cut the HTML so that what comes before keeps within the limits.
    std::optional<std::size_t> cutAt;
    // The content of the page's <meta name="viewport">, empty where it has none.
    std::string viewport;
    // The page could not be parsed within the parse's budget: it is not to be shown.
    bool refused = false;

    // What the parse of a page may do: its work, counted as WebMarkupParser counts it (three times
    // what the 5,000 tags of 64 attributes each that fit the budget for a page's objects take;
    // about half a second of a quick machine's processor time), and the processor time of the
    // layout thread, the last stop for a parse that runs away all the same, far past what that
    // work takes on a slow or busy machine.
    struct ParseBudget {
        std::size_t work = 6'000'000;
        double seconds = 8;
    };

    static WebPageShape measure(std::string_view html, std::size_t maximumBytes, std::size_t maximumDepth);
    static WebPageShape measure(
        std::string_view html, std::size_t maximumBytes, std::size_t maximumDepth, const ParseBudget& parse);
    // Adds to `bytes` what litehtml's objects for a text take, and answers where in the text they
    // passed `maximum`, if they did.
    static std::optional<std::size_t> countText(std::string_view text, std::size_t& bytes, std::size_t maximum);
};

}
