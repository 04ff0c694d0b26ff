// Loads one page into a 320 x 480 web view at a screen scale and prints, in milliseconds: the
// load (request to the page and its parts laid out), a layout again of the loaded page, the first
// paint of the window, and then the mean and slowest frame while the page scrolls by one screen,
// eight points a frame, each frame composited as the screen would be.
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
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

    auto start = Clock::now();
    webView->loadRequest(platform::URLRequest(*url));
    if (!platform::RunLoop::main().runUntil([&] { return !webView->isLoading(); }, 60)) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    const double load = millisecondsSince(start);

    start = Clock::now();
    webView->setScalesPageToFit(true);
    const double layout = millisecondsSince(start);

    start = Clock::now();
    if (!platform::Compositor::renderView(*window, scale))
        return 1;
    const double firstPaint = millisecondsSince(start);

    const auto& scroll = webView->scrollView();
    const double end = std::min(480.0, scroll->maximumContentOffset().y);
    double total = 0, slowest = 0;
    int frames = 0;
    for (double y = 8; y <= end; y += 8, ++frames) {
        start = Clock::now();
        scroll->setContentOffset({ 0, y });
        (void)platform::Compositor::renderView(*window, scale);
        const double frame = millisecondsSince(start);
        total += frame;
        slowest = std::max(slowest, frame);
    }
    std::printf(
        "load %.1f layout %.1f first-paint %.1f scroll-mean %.2f scroll-max %.2f frames %d height %.0f title \"%s\"\n",
        load, layout, firstPaint, frames ? total / frames : 0.0, slowest, frames, scroll->contentSize().height,
        webView->title().c_str());
    return 0;
}
