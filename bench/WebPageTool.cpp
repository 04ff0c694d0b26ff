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
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double frameSeconds = 1.0 / 60;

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

// Turns the main loop until `done` holds; empty when a minute passes first.
std::optional<double> turnUntil(const std::function<bool()>& done)
{
    const auto start = Clock::now();
    if (!platform::RunLoop::main().runUntil(done, 60))
        return std::nullopt;
    return millisecondsSince(start);
}

double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: WebPageTool URL SCALE\n");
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
