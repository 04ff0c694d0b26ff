#pragma once

#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

// gumbo's parse of a page within a budget of memory and of the layout thread's processor time.
// gumbo cannot be told to stop and keeps no limit of its own, so the allocator it is given counts
// what it holds and, past the budget, leaves the parse by a long jump and gives back all it took
// (gumbo is C: no destructor is skipped). It keeps every parse error, each with a copy of the
// open elements, as litehtml's own parse of the page does: a page whose errors fit here fits
// there.
class WebMarkupParser {
public:
    struct Budget {
        std::size_t bytes = 0;
        double seconds = 0;
    };

    enum class Ending {
        Finished,
        OverMemory,
        OverTime,
    };

    // The parse, finished with the page's tree or given up where it ran past its budget.
    static std::unique_ptr<WebMarkupParser> parse(std::string_view html, const Budget& budget);
    ~WebMarkupParser();
    WebMarkupParser(const WebMarkupParser&) = delete;
    WebMarkupParser& operator=(const WebMarkupParser&) = delete;

    Ending ending() const;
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
