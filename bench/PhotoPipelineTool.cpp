// Makes "medium.jpg" and "thumbnail.raw" from a photo, as a new photo's save does, so that a
// script can time it beside other programs doing the same work:
//   PhotoPipelineTool PHOTO.jpg OUTPUT-FOLDER [SCREEN-SCALE]
//   PhotoPipelineTool --make-photo OUTPUT.jpg WIDTH HEIGHT
#include "Support/PhotoPipeline.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool writeFile(const std::filesystem::path& path, const platform::Data& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--make-photo")
        return writeFile(argv[2], pelmo::bench::syntheticPhoto(std::atoi(argv[3]), std::atoi(argv[4]))) ? 0 : 1;
    if (argc < 3) {
        std::fputs("usage: PhotoPipelineTool PHOTO.jpg OUTPUT-FOLDER [SCREEN-SCALE]\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    platform::Data photo { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    double scale = argc > 3 ? std::atof(argv[3]) : 1.0;
    auto output = pelmo::bench::makeMediumAndThumbnail(photo, scale);
    if (output.medium.empty() || output.thumbnail.empty()) {
        std::fprintf(stderr, "%s is not a photo that could be read\n", argv[1]);
        return 1;
    }
    std::filesystem::path folder(argv[2]);
    return writeFile(folder / "medium.jpg", output.medium) && writeFile(folder / "thumbnail.raw", output.thumbnail) ? 0
                                                                                                                    : 1;
}
