#pragma once

#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

// gumbo's parse of a page within a budget of memory and of work. gumbo cannot be told to stop and
// keeps no limit of its own, so the allocator it is given counts what it holds and what it has
// done and, past the budget, leaves the parse by a long jump and gives back all it took (gumbo is
// C: no destructor is skipped). Work is counted, not timed, so that a page parses as far on a slow
// or busy machine as on a quick one: gumbo allocates for every node, attribute, parse error and
// copy of its open elements, and does little between its allocations that is not in proportion to
// what it allocates. The layout thread's processor time is looked at too, as the last stop for a
// parse that runs away all the same. It keeps every parse error, each with a copy of the open
// elements, as litehtml's own parse of the page does: a page whose errors fit here fits there.
class WebMarkupParser {
public:
    struct Budget {
        // What the parse may hold at once.
        std::size_t bytes = 0;
        // How much work it may do, counted as `work()` counts it.
        std::size_t work = 0;
        // The processor time it may take, however little work that is.
        double seconds = 0;
    };

    enum class Ending {
        Finished,
        OverMemory,
        OverWork,
        OverTime,
    };

    // The parse, finished with the page's tree or given up where it ran past its budget.
    static std::unique_ptr<WebMarkupParser> parse(std::string_view html, const Budget& budget);
    ~WebMarkupParser();
    WebMarkupParser(const WebMarkupParser&) = delete;
    WebMarkupParser& operator=(const WebMarkupParser&) = delete;

    Ending ending() const;
    // The work done: one for each allocation, and one for each 64 bytes allocated.
    std::size_t work() const;
    // Only when the parse finished.
    const GumboOutput& output() const { return *output_; }

private:
    struct Allocations;

    explicit WebMarkupParser(const Budget& budget);
    void run(std::string_view html);

    std::unique_ptr<Allocations> allocations_;
    GumboOptions options_;
    GumboOutput* output_ = nullptr;
};

}
