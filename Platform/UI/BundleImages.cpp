/*
 * Finds pictures of the main bundle by name and keeps every result in a process-wide map behind a
 * mutex, including failed lookups stored as empty. The map is emptied when Singletons resets. On a
 * screen of scale above 1 the "@2x" file is tried before the plain one.
 */
#include "Platform/UI/BundleImages.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Singletons.h"
#include "Platform/UI/Screen.h"

#include <map>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::optional<Image>, std::less<>> images;
};

Cache& cache()
{
    static Cache* shared = [] {
        Singletons::registerReset([] {
            std::lock_guard lock(cache().mutex);
            cache().images.clear();
        });
        return new Cache;
    }();
    return *shared;
}

// "dir/name.png" at scale 2 -> "dir/name@2x.png".
std::string doubleScaleName(const std::string& name)
{
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    // With no dot, or with the last dot inside a folder name ("a.b/name"), the suffix goes at the
    // end: "a.b/name@2x".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + "@2x";
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

std::optional<Image> load(const std::string& name)
{
    // Only the first slash splits: "_fr/Save.png" gives folder "_fr" and file "Save.png", while
    // "/Save.png" has an empty folder and is refused.
    const auto slash = name.find('/');
    const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    if (slash != std::string::npos && directory.empty())
        return std::nullopt;
    const auto path = Bundle::main().pathForResource(file, "", directory);
    if (path.empty())
        return std::nullopt;
    return Image::fromFile(path);
}

}

std::optional<Image> BundleImages::named(std::string_view name)
{
    // The key carries the scale, so "Save.png" cached for a scale-1 screen is not served on a
    // scale-2 one.
    const std::string key = (Screen::mainScreen().scale() > 1.0 ? "2x:" : "1x:") + std::string(name);
    auto& shared = cache();
    {
        std::lock_guard lock(shared.mutex);
        if (auto found = shared.images.find(key); found != shared.images.end())
            return found->second;
    }
    std::optional<Image> image;
    if (Screen::mainScreen().scale() > 1.0)
        image = load(doubleScaleName(std::string(name)));
    if (!image)
        image = load(std::string(name));
    // emplace leaves in place any entry another thread stored meanwhile; this call still returns
    // its own load.
    std::lock_guard lock(shared.mutex);
    shared.images.emplace(key, image);
    return image;
}

}
