// The upload queue's own costs, each printed as one line of seconds (the stop's in milliseconds):
//   UploadQueueTool queue URL PHOTOS SERVICES   PHOTOS x SERVICES jobs of one JPEG each, posted to
//                                               URL (a loopback sink that answers late), two at a
//                                               time as the share screen runs them: wall time
//   UploadQueueTool hold SECONDS                two jobs held by the stop question for SECONDS: the
//                                               process's CPU time meanwhile
//   UploadQueueTool stop URL                    two jobs waiting for their answers, then a stop:
//                                               the time until the queue says it stopped
//   UploadQueueTool mail JPEG...                each photo redrawn upright and encoded at quality
//                                               0.5, as the share screen's mail attaches it
//   UploadQueueTool photo PATH                  writes the JPEG every queued job posts, so that the
//                                               peer can post the same bytes
// compare-upload-queue.sh runs them beside curl and ImageMagick.
#include "Classes/Model/ImageResize.h"
#include "Classes/Share/NXShareServices.h"
#include "Classes/Share/NXUploadManager.h"
#include "Classes/Share/NXUploadOperation.h"
#include "Clients/GDataCall.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Image.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A job whose service is the sink: one POST of the photo's bytes.
class SinkUpload : public NXUploadOperation {
public:
    SinkUpload(std::string url, platform::Data jpeg)
        : NXUploadOperation(NXUploadServicePicasa, 0, NXUploadManager::sharedManager())
        , url_(std::move(url))
        , jpeg_(std::move(jpeg))
    {
    }

protected:
    std::optional<platform::Data> prepareData() override { return jpeg_; }

    void sendRequest(platform::Data jpeg) override
    {
        platform::URLRequest request(*platform::URL::parse(url_));
        request.method = "POST";
        request.body.assign(jpeg.begin(), jpeg.end());
        call_ = GDataCall::start(
            std::move(request), [this](std::optional<GDataAnswer>, std::optional<GDataError> error) {
                if (error)
                    reportError({ "Sink", error->code, error->description });
                else
                    reportEnd();
            });
    }

    void cancelRequests() override
    {
        if (call_)
            call_->cancel();
    }

private:
    std::string url_;
    platform::Data jpeg_;
    std::shared_ptr<GDataCall> call_;
};

class Counter : public NXUploadManagerDelegate {
public:
    void requestDidEnd() override { ++ended; }
    void requestDidErrorOccured(const NXUploadErrorReport&) override { ++failed; }
    void requestDidCancel() override { cancelled = true; }
    std::atomic<int> ended = 0;
    std::atomic<int> failed = 0;
    std::atomic<bool> cancelled = false;
};

platform::Data samplePhoto()
{
    auto context = platform::BitmapContext::createImageContext({ 640, 480 }, true, 1.0);
    context->setFillColor({ 0.3, 0.5, 0.7, 1 });
    context->fillEllipseInRect({ 40, 40, 400, 300 });
    return context->makeImage()->jpegData(0.5);
}

std::shared_ptr<Counter> startQueue(const std::string& url, int photos, int services)
{
    auto counter = std::make_shared<Counter>();
    const auto jpeg = samplePhoto();
    for (int service = 0; service < services; ++service) {
        auto& access = NXShareServices::access(NXUploadServicesInOrder[service]);
        access.setCanUpload(true);
        access.makeJob = [url, jpeg](std::int64_t, std::vector<std::string>) {
            return std::make_shared<SinkUpload>(url, jpeg);
        };
    }
    auto queue = NXUploadManager::sharedManager();
    queue->setDelegate(counter);
    queue->uploadImagesWithDelegate(std::vector<std::int64_t>(static_cast<std::size_t>(photos), 1), nullptr);
    return counter;
}

int queueTime(const std::string& url, int photos, int services)
{
    const auto start = Clock::now();
    auto counter = startQueue(url, photos, services);
    const int jobs = photos * services;
    platform::RunLoop::main().runUntil([&] { return counter->ended + counter->failed >= jobs; }, 600);
    std::printf("%.3f\n", secondsSince(start));
    return counter->failed == 0 ? 0 : 1;
}

int holdCost(double seconds)
{
    auto queue = NXUploadManager::sharedManager();
    queue->setIsUploadOnHold(true);
    auto counter = startQueue("http://127.0.0.1:9/", 2, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::printf("%.4f\n", cpuSeconds() - before);
    queue->setIsUploadCancelled(true);
    queue->setIsUploadOnHold(false);
    queue->cancelOperations();
    return 0;
}

int stopDelay(const std::string& url)
{
    auto counter = startQueue(url, 2, 1);
    platform::RunLoop::main().runFor(0.5);
    const auto start = Clock::now();
    auto queue = NXUploadManager::sharedManager();
    queue->setIsUploadCancelled(true);
    queue->cancelOperations();
    platform::RunLoop::main().runUntil([&] { return counter->cancelled.load(); }, 60);
    std::printf("%.3f\n", secondsSince(start) * 1000);
    return 0;
}

int mailPhotos(int count, char** files)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto image = platform::Image::fromFile(files[i], platform::DecodeLimits::trusted());
        auto upright = image
            ? resizedImageInterpolationQuality(*image, image->size(), platform::InterpolationQuality::High)
            : std::nullopt;
        if (!upright || upright->jpegData(0.5).empty())
            return 1;
    }
    std::printf("%.3f\n", secondsSince(start));
    return 0;
}

int writePhoto(const char* path)
{
    const auto jpeg = samplePhoto();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    return out ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "queue" && argc == 5)
        return queueTime(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "hold" && argc == 3)
        return holdCost(std::atof(argv[2]));
    if (mode == "stop" && argc == 3)
        return stopDelay(argv[2]);
    if (mode == "mail" && argc > 2)
        return mailPhotos(argc - 2, argv + 2);
    if (mode == "photo" && argc == 3)
        return writePhoto(argv[2]);
    std::fprintf(stderr,
        "usage: UploadQueueTool queue URL PHOTOS SERVICES | hold SECONDS | stop URL | mail JPEG... | photo PATH\n");
    return 2;
}
