// Loads one page into a 320 x 480 web view at a screen scale, as the running application would
// (the page and then a small one shown first, untimed), and prints in milliseconds:
//   first-content  request to the first paint of the first part of the page laid out
//   load           request to the page and its parts laid out (nothing left loading)
//   first-paint    the paint of the window that follows
//   total          load + first-paint: what a browser's first contentful paint of the whole page is set against
//   relayout       the page laid out again to fit the view's width (scalesPageToFit), until shown
//   main-block     the most processor time the main thread spent on other work while an event
//                  posted to it waited, while the page loads and is laid out
//   scroll-mean, scroll-max  frame times while the page scrolls by 8 points a frame, at most four
//                  screens, one frame every 16.7 ms as a screen shows them (each composited as the
//                  screen would be)
//   peak-mb        the process's peak resident memory
//   WebPageTool URL SCALE
//
// With --hostile it opens a page that tries the view's limits instead, leaves it for NEXT once it
// has ended (shown or refused) or after three seconds, and prints:
//   hostile-first  request to the hostile page's first part on screen, or -1 when none came
//   hostile-end    request to the hostile page ended or left
//   next           request to the next page (one with a title of its own) shown
//   layout-hold    the longest a call put at the head of the layout thread's queue after the page
//                  was left waited for its turn (as long as a new page waits at most)
//   peak-mb        how far the process's resident memory rose above where it was before the page
//   refused        1 when the view put its failure page in place of the hostile page
// and on a line of its own, once no step is left to finish alone (at most 300 s):
//   alone-until    request to the next page until the last step left to finish alone ended
//   alone-peak-mb  how far the process's resident memory rose by then
//   WebPageTool --hostile URL NEXT SCALE
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/WebDocumentContainer.h"
#include "Platform/UI/WebLayoutThread.h"
#include "Platform/UI/WebPageLayout.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double frameSeconds = 1.0 / 60;
// How long a person stays on a hostile page that has not ended before going to the next.
constexpr double readingSeconds = 3;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time a thread has used, in milliseconds: unlike the wall clock, it does not count
// the time other programs on a busy machine take the core away.
double processorMilliseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// How long events wait for the main thread: another thread posts a call to the main loop every
// millisecond, as touches would come, and each call notes how much processor time the main thread
// spent on other work between its posting and its turn.
class MainThreadWatch {
public:
    MainThreadWatch()
    {
        pthread_getcpuclockid(pthread_self(), &seen_->mainClock);
        watcher_ = std::thread([this, seen = seen_] {
            while (!stopped_) {
                platform::RunLoop::main().post([seen, posted = processorMilliseconds(seen->mainClock)] {
                    seen->longest = std::max(seen->longest, processorMilliseconds(seen->mainClock) - posted);
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~MainThreadWatch()
    {
        stopped_ = true;
        watcher_.join();
    }
    // On the main thread.
    double longestBlock() const { return seen_->longest; }

private:
    // Shared with the calls still on their way when the watch ends.
    struct Seen {
        clockid_t mainClock {};
        double longest = 0;
    };
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
    std::atomic<bool> stopped_ = false;
    std::thread watcher_;
};

// How long work waits for the layout thread: another thread puts a call at the head of its queue
// every few milliseconds (taking apart an empty page, as the view does with a page it no longer
// shows) and notes the time between the call's posting and its turn. On the wall clock: a step
// that runs long is left to finish alone on a thread of its own, so no one thread's processor time
// tells how long the queue waited.
class LayoutThreadWatch {
public:
    LayoutThreadWatch()
    {
        watcher_ = std::thread([this] {
            while (!stopped_) {
                probe();
                std::unique_lock lock(seen_->mutex);
                seen_->turned.wait_for(lock, std::chrono::milliseconds(5), [&] { return stopped_.load(); });
            }
        });
    }
    ~LayoutThreadWatch()
    {
        stopped_ = true;
        seen_->turned.notify_all();
        watcher_.join();
    }
    // The longest wait, counting one still going on.
    double longestHold() const
    {
        std::lock_guard lock(seen_->mutex);
        double longest = seen_->longest;
        if (seen_->waiting)
            longest = std::max(longest, millisecondsSince(*seen_->waiting));
        return longest;
    }

private:
    struct Seen {
        mutable std::mutex mutex;
        std::condition_variable turned;
        std::optional<Clock::time_point> waiting;
        double longest = 0;
    };

    void probe()
    {
        {
            std::lock_guard lock(seen_->mutex);
            if (seen_->waiting)
                return;
            seen_->waiting = Clock::now();
        }
        auto* container = new platform::WebDocumentContainer("http://127.0.0.1/", 320, 480);
        std::shared_ptr<platform::WebDocumentContainer> held(container, [seen = seen_](auto* taken) {
            // On the layout thread.
            delete taken;
            std::lock_guard lock(seen->mutex);
            if (seen->waiting)
                seen->longest = std::max(seen->longest, millisecondsSince(*seen->waiting));
            seen->waiting.reset();
            seen->turned.notify_all();
        });
        platform::WebPageLayout::discard(nullptr, std::move(held));
    }

    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
    std::atomic<bool> stopped_ = false;
    std::thread watcher_;
};

// Turns the main loop until `done` holds; empty when `seconds` pass first.
std::optional<double> turnUntil(const std::function<bool()>& done, double seconds = 60)
{
    const auto start = Clock::now();
    if (!platform::RunLoop::main().runUntil(done, seconds))
        return std::nullopt;
    return millisecondsSince(start);
}

// A "Vm...:" line of /proc/self/status, in megabytes.
double statusMegabytes(std::string_view name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
            return std::stod(line.substr(name.size() + 1)) / 1024;
    }
    return 0;
}

double peakMegabytes()
{
    return statusMegabytes("VmHWM");
}

// Opens a hostile page, leaves it for an ordinary one as a person would, and times both.
int hostileRun(const platform::URL& url, const platform::URL& next, double scale)
{
    platform::Device::current().setScreenScale(scale);
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    window->makeKeyAndVisible();
    auto webView = platform::WebView::create({ 0, 0, 320, 480 });
    window->addSubview(webView);
    webView->loadHTMLStringBaseURL(
        "<html><body><h1>Ready</h1></body></html>", *platform::URL::parse("http://127.0.0.1/"));
    if (!turnUntil([&] { return !webView->isLoading(); }) || !platform::Compositor::renderView(*window, scale))
        return 1;

    // "5" sets the peak back to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double resident = statusMegabytes("VmRSS");
    const auto& scroll = webView->scrollView();
    const auto shownFirst = scroll->contentSize();
    const auto start = Clock::now();
    webView->loadRequest(platform::URLRequest(url));
    // The person reads what has come for a few seconds, unless the page has ended before.
    std::optional<double> first;
    (void)turnUntil(
        [&] {
            if (!first && !(scroll->contentSize() == shownFirst))
                first = millisecondsSince(start);
            return !webView->isLoading();
        },
        readingSeconds);
    const double hostileEnd = millisecondsSince(start);
    const auto left = webView->title();
    const bool refused = left == "Cannot open the page";
    // Watched from when the page is left: work asked for while it was on show, waiting behind it,
    // would have its step left to finish alone, unlike a person who only reads the page.
    std::optional<LayoutThreadWatch> watch(std::in_place);
    const auto leaving = Clock::now();
    webView->loadRequest(platform::URLRequest(next));
    // The next page has a title of its own: it is on show once the view's title is that. Its load
    // may end earlier (at its deadline) while its layout still waits.
    const auto shown = turnUntil([&] { return !webView->title().empty() && webView->title() != left; }, 120);
    if (!shown)
        std::fprintf(stderr, "the next page did not show\n");
    std::printf("hostile-first %.1f hostile-end %.1f next %.1f layout-hold %.1f peak-mb %.0f refused %d\n",
        first.value_or(-1.0), hostileEnd, shown ? millisecondsSince(leaving) : -1.0, watch->longestHold(),
        peakMegabytes() - resident, refused ? 1 : 0);
    // A step left to finish alone holds its page's memory until it ends: its peak counts too.
    watch.reset();
    const auto alone = turnUntil([] { return platform::WebLayoutThread::shared().strays() == 0; }, 300);
    std::printf(
        "alone-until %.1f alone-peak-mb %.0f\n", alone ? millisecondsSince(leaving) : -1.0, peakMegabytes() - resident);
    return shown ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    if (argc == 5 && std::string_view(argv[1]) == "--hostile") {
        auto url = platform::URL::parse(argv[2]);
        auto next = platform::URL::parse(argv[3]);
        if (!url || !next)
            return 2;
        return hostileRun(*url, *next, std::stod(argv[4]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: WebPageTool URL SCALE | WebPageTool --hostile URL NEXT SCALE\n");
        return 2;
    }
    auto url = platform::URL::parse(argv[1]);
    const double scale = std::stod(argv[2]);
    if (!url || (scale != 1 && scale != 2)) {
        std::fprintf(stderr, "need an http(s) address and a scale of 1 or 2\n");
        return 2;
    }
    platform::Device::current().setScreenScale(scale);
    auto window = platform::Window::create({ 0, 0, 320, 480 });
    window->makeKeyAndVisible();
    auto webView = platform::WebView::create({ 0, 0, 320, 480 });
    window->addSubview(webView);
    // The page once, untimed, as a browser that has been running has seen it; then a small page.
    webView->loadRequest(platform::URLRequest(*url));
    if (!turnUntil([&] { return !webView->isLoading(); }) || !platform::Compositor::renderView(*window, scale))
        return 1;
    webView->loadHTMLStringBaseURL("<html><body><h1 style='font-family: sans-serif'>Ready</h1>"
                                   "<p style='font-family: serif'>A page shown first, <b>as</b> <i>before</i>.</p>"
                                   "</body></html>",
        *platform::URL::parse("http://127.0.0.1/"));
    if (!turnUntil([&] { return !webView->isLoading(); }) || !platform::Compositor::renderView(*window, scale))
        return 1;

    std::optional<MainThreadWatch> watch(std::in_place);
    const auto start = Clock::now();
    webView->loadRequest(platform::URLRequest(*url));
    const auto& scroll = webView->scrollView();
    // The first layout of the new page replaces the content size of the page shown first.
    const auto shownFirst = scroll->contentSize();
    auto content = turnUntil([&] { return !(scroll->contentSize() == shownFirst); });
    if (!content || !platform::Compositor::renderView(*window, scale))
        return 1;
    const double firstContent = millisecondsSince(start);
    auto loaded = turnUntil([&] { return !webView->isLoading(); });
    if (!loaded) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    const double load = millisecondsSince(start);
    const auto painting = Clock::now();
    if (!platform::Compositor::renderView(*window, scale))
        return 1;
    const double firstPaint = millisecondsSince(painting);

    const double width = scroll->contentSize().width;
    webView->setScalesPageToFit(true);
    auto relayout = width > 320 ? turnUntil([&] { return scroll->contentSize().width < width; }) : std::optional(0.0);
    if (!relayout)
        return 1;
    // The calls still on their way are part of what was measured.
    platform::RunLoop::main().runFor(0.01);
    const double longestBlock = watch->longestBlock();
    watch.reset();

    const double end = std::min(4 * 480.0, scroll->maximumContentOffset().y);
    double total = 0, slowest = 0;
    int frames = 0;
    for (double y = 8; y <= end; y += 8, ++frames) {
        const auto frameStart = Clock::now();
        scroll->setContentOffset({ 0, y });
        (void)platform::Compositor::renderView(*window, scale);
        const double frame = millisecondsSince(frameStart);
        total += frame;
        slowest = std::max(slowest, frame);
        platform::RunLoop::main().runFor(std::max(0.0, frameSeconds - frame / 1000));
    }
    std::printf("first-content %.1f load %.1f first-paint %.1f total %.1f relayout %.1f main-block %.1f "
                "scroll-mean %.2f scroll-max %.2f frames %d height %.0f peak-mb %.0f title \"%s\"\n",
        firstContent, load, firstPaint, load + firstPaint, *relayout, longestBlock, frames ? total / frames : 0.0,
        slowest, frames, scroll->contentSize().height, peakMegabytes(), webView->title().c_str());
    return 0;
}
