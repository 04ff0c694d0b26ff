/*
 * Keeps the album as a flat folder of files whose names carry one shared counter. items() lists
 * the folder, keeps the files kindOfFile() recognises and orders them by that counter. nextPath()
 * takes the highest counter seen plus one, so every new file lists the folder first. The two
 * export calls report through finish(), which hands the completion to the current run loop's
 * post() rather than calling it directly; addFile() answers directly instead.
 */
#include "Platform/UI/PhotoAlbum.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform {

namespace {

// Passed to Image::jpegData for every exported picture.
constexpr double exportQuality = 0.9;

std::string lowercased(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The number a name of the album counts with ("IMG_0012.jpg" is 12); 0 for a name of another form.
int counterOf(const std::string& name)
{
    int counter = 0;
    char prefix[4] {};
    // Up to three capital letters, an underscore and a number must all match (two fields read):
    // "IMG_0012.jpg" gives 12, while "img_0012.jpg" or "PHOTO_3.jpg" give 0.
    return std::sscanf(name.c_str(), "%3[A-Z]_%d", prefix, &counter) == 2 ? counter : 0;
}

}

std::filesystem::path PhotoAlbum::folder()
{
    return Paths::home() / "PhotoAlbum";
}

std::optional<PhotoAlbum::Kind> PhotoAlbum::kindOfFile(const std::filesystem::path& file)
{
    // Lowercased so that "A.JPG" counts as a picture; a name without an extension gives an empty
    // string and no kind.
    const std::string extension = lowercased(file.extension().string());
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".png")
        return Kind::Picture;
    if (extension == ".mov" || extension == ".mp4" || extension == ".m4v")
        return Kind::Movie;
    return std::nullopt;
}

std::vector<PhotoAlbum::Item> PhotoAlbum::items()
{
    std::vector<Item> found;
    const auto names = FileManager::contentsOfDirectory(folder());
    // A folder that cannot be listed gives an empty album.
    if (!names)
        return found;
    for (const auto& name : *names) {
        // Only the name's extension is checked, not the file's content.
        if (auto kind = kindOfFile(name))
            found.push_back({ folder() / name, *kind });
    }
    // Stable, so names with the same counter keep the order the folder listed them in; all the 0s
    // of names of another form come ahead of counted ones.
    std::stable_sort(found.begin(), found.end(), [](const Item& a, const Item& b) {
        return counterOf(a.path.filename().string()) < counterOf(b.path.filename().string());
    });
    return found;
}

std::filesystem::path PhotoAlbum::nextPath(Kind kind, const std::string& extension)
{
    // The counter is shared by pictures and movies: with IMG_0003.jpg and VID_0007.mov present,
    // the next picture is IMG_0008.jpg.
    int last = 0;
    for (const auto& item : items())
        last = std::max(last, counterOf(item.path.filename().string()));
    char name[32];
    // %04d pads to four digits but does not cap: counter 12345 gives IMG_12345.jpg.
    std::snprintf(name, sizeof name, "%s_%04d%s", kind == Kind::Picture ? "IMG" : "VID", last + 1, extension.c_str());
    return folder() / name;
}

void PhotoAlbum::finish(Completion completion, std::optional<std::string> error)
{
    // With no completion there is no one to tell, and the error is dropped.
    if (!completion)
        return;
    RunLoop::current().post([completion = std::move(completion), error = std::move(error)] { completion(error); });
}

void PhotoAlbum::writeImageToSavedPhotosAlbum(const Image& image, Completion completion)
{
    std::optional<std::string> error;
    const auto bytes = image.jpegData(exportQuality);
    // An empty encoding is taken as failure.
    if (bytes.empty())
        error = "the picture could not be encoded";
    else if (!FileManager::createDirectory(folder())
        || !FileManager::writeAtomically(nextPath(Kind::Picture, ".jpg"), Data(bytes.begin(), bytes.end())))
        error = "the album could not be written";
    finish(std::move(completion), std::move(error));
}

void PhotoAlbum::saveVideoAtPathToSavedPhotosAlbum(const std::filesystem::path& movie, Completion completion)
{
    std::optional<std::string> error;
    if (!FileManager::fileExists(movie))
        error = "the movie file is missing";
    else if (!FileManager::createDirectory(folder())
        || !FileManager::copyItem(movie, nextPath(Kind::Movie, lowercased(movie.extension().string()))))
        error = "the album could not be written";
    finish(std::move(completion), std::move(error));
}

std::optional<std::filesystem::path> PhotoAlbum::addFile(const std::filesystem::path& file)
{
    const auto kind = kindOfFile(file);
    // Checked in this order: an unrecognised extension is refused before the file system is
    // touched, and the folder is made only for a file that exists.
    if (!kind || !FileManager::fileExists(file) || !FileManager::createDirectory(folder()))
        return std::nullopt;
    // The extension is kept, lowercased, so "x.PNG" arrives as something like IMG_0009.png.
    auto destination = nextPath(*kind, lowercased(file.extension().string()));
    if (!FileManager::copyItem(file, destination))
        return std::nullopt;
    return destination;
}

}
