// Takes a camera frame from the shutter to the saved files, as the photo capture controller does
// on the zoom and date path: decodes the camera's JPEG, crops to the zoom, reduces to the
// resolution, stamps the date and runs the background save (original.jpg, medium.jpg,
// thumbnail.raw and the library row), so that a script can time it beside ImageMagick:
//   CapturedPhotoTool FRAME.jpg HOME RESOLUTION-INDEX DATE(0|1) [ZOOM]
#include "Classes/CaptureController/PhotoCropAndStamp.h"
#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Classes/Settings/VKDefaultSettings.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Image.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: CapturedPhotoTool FRAME.jpg HOME RESOLUTION-INDEX DATE(0|1) [ZOOM]\n", stderr);
        return 2;
    }
    if (!platform::Paths::setHome(argv[2]))
        return 1;
    VKDefaultSettings::registerDefaults();
    VKMediaBase::setBaseFoldersUnderDocuments(platform::Paths::documentsDirectory());
    auto store = VKDataSource::sharedDataSource();

    // As the camera device hands a still over: its bytes, and the picture decoded only as far as
    // the save needs.
    const auto jpeg = platform::FileManager::readFile(argv[1]);
    auto frame = jpeg ? platform::Image::fromJPEGDeferred(
                     std::make_shared<const platform::Data>(*jpeg), 1.0, platform::DecodeLimits::trusted())
                      : std::nullopt;
    if (!frame) {
        std::fprintf(stderr, "%s is not a picture that could be read\n", argv[1]);
        return 1;
    }
    PhotoCropOptions options;
    options.zoom = argc > 5 ? std::atof(argv[5]) : 2.0;
    options.resolutionFactor = photoResolutionFactor(std::atoi(argv[3]), false);
    if (std::string(argv[4]) == "1")
        options.stamp = PhotoDateStamp { "12/12/26", { 1.0, 0.0, 0.0, 1.0 } };
    auto photo = cropAndStampPhoto(*frame, options);
    if (!photo)
        return 1;

    BGPhotoInfo info;
    info.emplace(BGPhotoImageKey, *photo);
    info.emplace(BGPhotoZoomValue, platform::Value(static_cast<float>(options.zoom)));
    const auto before = store->getAll().size();
    store->createPhotoInBGWithInfo(info);
    const bool added = platform::RunLoop::main().runUntil([&] { return store->getAll().size() > before; }, 10.0);
    store->cleanUp();
    return added ? 0 : 1;
}
