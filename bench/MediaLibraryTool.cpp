// Runs the media library's heavy work the way the application does, so that a script can time it
// beside other programs doing the same:
//   MediaLibraryTool save HOME PHOTO.jpg INDEX COUNT [--decode]
//       COUNT background saves of the camera photo at resolution INDEX through the save queue.
//       The camera hands over its picture already decoded; --decode counts that decode too.
//   MediaLibraryTool thumbnails HOME
//       every missing raw thumbnail of the library, through the thumbnail queue
//   MediaLibraryTool open HOME
//       opens the library: the time to a usable store
//   MediaLibraryTool list HOME
//       opens the library, then lists it as ./run does (to /dev/null): the listing alone is timed
// Each prints the seconds its work took, measured inside the process: wall time for the saves and
// thumbnails, which run on several threads, and the main thread's CPU time for opening and
// listing, which run on it alone and which the other work on a busy machine would otherwise
// lengthen at random.
#include "App/LibrarySummary.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/Value.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double threadCPUSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool openHome(const char* home)
{
    platform::Thread::markCurrentAsMain();
    if (!platform::Paths::setHome(home))
        return false;
    VKDefaultSettings::registerDefaults();
    VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
    return true;
}

BGPhotoInfo cameraInfo(const platform::Data& jpeg, const platform::Image& image, int index)
{
    return { { std::string(BGPhotoImageKey), image }, { std::string(BGPhotoImageDataKey), jpeg },
        { std::string(BGPhotoResolutionKey), platform::Value::fromShort(static_cast<std::int16_t>(index)) } };
}

int save(const char* photoPath, int index, int count, bool decode)
{
    auto jpeg = platform::FileManager::readFile(photoPath);
    auto image = jpeg ? platform::Image::fromData(*jpeg) : std::nullopt;
    if (!image) {
        std::fprintf(stderr, "%s is not a photo that could be read\n", photoPath);
        return 1;
    }
    auto store = VKDataSource::sharedDataSource();
    auto queue = VKBGOperations::sharedPhotoOperations();
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        queue->addOperationToQ(std::make_shared<platform::Operation>([&, store] {
            auto picture = decode ? *platform::Image::fromData(*jpeg) : *image;
            store->createPhotoInBGWithInfo(cameraInfo(*jpeg, picture, index));
        }));
    }
    platform::RunLoop::main().runUntil([] { return VKBGOperations::pendingBackgroundSaveCount() == 0; }, 3600);
    std::printf("%.4f\n", secondsSince(start));
    // As the application ends: the last saves' thumbnail flags still wait on the main loop.
    store->cleanUp();
    return 0;
}

int thumbnails()
{
    auto start = Clock::now();
    auto store = VKDataSource::sharedDataSource();
    std::vector<std::shared_ptr<VKMediaBase>> records;
    for (auto mediaId : store->getAll()) {
        if (auto record = store->getMediaforID(mediaId)) {
            record->generateThumbnail();
            records.push_back(record);
        }
    }
    platform::RunLoop::main().runUntil(
        [&] {
            for (const auto& record : records) {
                if (!record->isThumnailGenerated())
                    return false;
            }
            return true;
        },
        3600);
    std::printf("%.4f\n", secondsSince(start));
    return 0;
}

int open()
{
    double start = threadCPUSeconds();
    bool usable = VKDataSource::sharedDataSource()->isDataValid();
    std::printf("%.4f\n", threadCPUSeconds() - start);
    return usable ? 0 : 1;
}

int list()
{
    if (!VKDataSource::sharedDataSource()->isDataValid())
        return 1;
    double start = threadCPUSeconds();
    std::ofstream nowhere("/dev/null");
    if (!LibrarySummary::print(nowhere))
        return 1;
    std::printf("%.4f\n", threadCPUSeconds() - start);
    return 0;
}

}

int main(int argc, char** argv)
{
    std::string command = argc > 2 ? argv[1] : "";
    if (command.empty() || !openHome(argv[2])) {
        std::fputs("usage: MediaLibraryTool save|thumbnails|open|list HOME ...\n", stderr);
        return 2;
    }
    if (command == "save" && argc >= 6)
        return save(argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argc > 6 && std::string(argv[6]) == "--decode");
    if (command == "thumbnails")
        return thumbnails();
    if (command == "open")
        return open();
    if (command == "list")
        return list();
    std::fputs("usage: MediaLibraryTool save|thumbnails|open|list HOME ...\n", stderr);
    return 2;
}
