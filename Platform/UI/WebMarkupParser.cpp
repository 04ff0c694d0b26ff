#include "Platform/UI/WebMarkupParser.h"

#include <csetjmp>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace platform {

namespace {

// Ahead of each allocation: the list of all that are held, so that a parse left half way can be
// given back. Four words keep malloc's 16-byte alignment.
struct Block {
    Block* previous;
    Block* next;
    std::size_t size;
    std::size_t unused;
};

// What one allocation of `size` bytes counts as work.
std::size_t workOf(std::size_t size)
{
    constexpr std::size_t bytesPerWork = 64;
    return 1 + size / bytesPerWork;
}

double processorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}

struct WebMarkupParser::Allocations {
    explicit Allocations(const Budget& budget)
        : limit(budget.bytes)
        , workLimit(budget.work)
        , deadline(processorSeconds() + budget.seconds)
    {
        held.previous = held.next = &held;
    }

    ~Allocations()
    {
        while (held.next != &held)
            release(held.next);
    }

    static void* allocate(void* userData, std::size_t size)
    {
        auto& self = *static_cast<Allocations*>(userData);
        self.bytes += sizeof(Block) + size;
        self.work += workOf(size);
        // The clock costs more than an allocation: look at it now and then.
        const bool late = ++self.calls % 1024 == 0 && processorSeconds() > self.deadline;
        if (late)
            self.stop = Ending::OverTime;
        else if (self.work > self.workLimit)
            self.stop = Ending::OverWork;
        else if (self.bytes > self.limit)
            self.stop = Ending::OverMemory;
        auto* block = self.stop ? nullptr : static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block) {
            self.stop = self.stop.value_or(Ending::OverMemory);
            std::longjmp(self.escape, 1);
        }
        block->size = size;
        block->previous = &self.held;
        block->next = self.held.next;
        self.held.next->previous = block;
        self.held.next = block;
        return block + 1;
    }

    static void deallocate(void* userData, void* pointer)
    {
        if (pointer)
            static_cast<Allocations*>(userData)->release(static_cast<Block*>(pointer) - 1);
    }

    void release(Block* block)
    {
        block->previous->next = block->next;
        block->next->previous = block->previous;
        bytes -= sizeof(Block) + block->size;
        std::free(block);
    }

    Block held {};
    std::size_t bytes = 0;
    std::size_t limit;
    std::size_t work = 0;
    std::size_t workLimit;
    double deadline;
    unsigned long calls = 0;
    std::optional<Ending> stop;
    std::jmp_buf escape {};
};

WebMarkupParser::WebMarkupParser(const Budget& budget)
    : allocations_(std::make_unique<Allocations>(budget))
    , options_(kGumboDefaultOptions)
{
    options_.allocator = &Allocations::allocate;
    options_.deallocator = &Allocations::deallocate;
    options_.userdata = allocations_.get();
}

WebMarkupParser::~WebMarkupParser()
{
    if (output_)
        gumbo_destroy_output(&options_, output_);
}

std::unique_ptr<WebMarkupParser> WebMarkupParser::parse(std::string_view html, const Budget& budget)
{
    std::unique_ptr<WebMarkupParser> parser(new WebMarkupParser(budget));
    parser->run(html);
    return parser;
}

WebMarkupParser::Ending WebMarkupParser::ending() const
{
    if (output_)
        return Ending::Finished;
    return allocations_->stop.value_or(Ending::OverMemory);
}

std::size_t WebMarkupParser::work() const
{
    return allocations_->work;
}

void WebMarkupParser::run(std::string_view html)
{
    // Nothing between here and the parse may need destroying: the allocator comes back here by a
    // long jump when the budget has run out, and the allocations go with this parser.
    if (setjmp(allocations_->escape) != 0)
        return;
    output_ = gumbo_parse_with_options(&options_, html.data(), static_cast<unsigned int>(html.size()));
}

}
