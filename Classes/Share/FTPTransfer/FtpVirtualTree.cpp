/*
 * Maps client paths onto the shared-media tree under baseDir_. resolve normalizes a name against
 * the current directory. directory accepts only the root or an existing media folder. openFile
 * accepts only "<folder>/<id>.<extension>" for a shared medium and opens its original beneath
 * baseDir_ without following links. listedFolder turns a client directory into a real folder.
 */
#include "Classes/Share/FTPTransfer/FtpVirtualTree.h"

#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"
#include "Clients/PathSegments.h"

namespace fs = std::filesystem;

FtpVirtualTree::FtpVirtualTree(fs::path baseDir, std::shared_ptr<const VKSharedMedia> media)
    : baseDir_(std::move(baseDir))
    , media_(std::move(media))
{
}

std::optional<std::vector<std::string>> FtpVirtualTree::resolve(const std::string& currentDir, const std::string& name)
{
    // An absolute name replaces the current directory; a relative name is appended to it. Every
    // caller rejects an empty result.
    return clients::normalizedPathSegments((!name.empty() && name.front() == '/') ? name : currentDir + "/" + name);
}

std::string FtpVirtualTree::clientPath(const std::vector<std::string>& components)
{
    std::string path;
    for (const auto& part : components)
        path += "/" + part;
    // No components means the root, "/".
    return path.empty() ? "/" : path;
}

std::optional<std::string> FtpVirtualTree::directory(const std::string& currentDir, const std::string& name) const
{
    auto parts = resolve(currentDir, name);
    // Only the root and one level below it are directories.
    if (!parts || parts->size() > 1)
        return std::nullopt;
    if (parts->empty())
        return "/";
    for (auto kind : { VKSharedMedia::Kind::Photo, VKSharedMedia::Kind::Video }) {
        if (parts->front() == VKSharedMedia::folderName(kind) && fs::is_directory(baseDir_ / parts->front()))
            return clientPath(*parts);
    }
    return std::nullopt;
}

std::shared_ptr<clients::FileDescriptor> FtpVirtualTree::openFile(
    const std::string& currentDir, const std::string& name) const
{
    auto parts = resolve(currentDir, name);
    if (!parts || parts->size() != 2)
        return nullptr;
    for (auto kind : { VKSharedMedia::Kind::Photo, VKSharedMedia::Kind::Video }) {
        std::string suffix = std::string(".") + VKSharedMedia::extension(kind);
        const std::string& fileName = (*parts)[1];
        // For "Photos/42.jpg", the folder must match the kind, and the name must be longer than
        // its suffix, so ".jpg" alone is rejected.
        if ((*parts)[0] != VKSharedMedia::folderName(kind) || fileName.size() <= suffix.size()
            || fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        auto id = VKSharedMedia::mediaIDFromText(std::string_view(fileName).substr(0, fileName.size() - suffix.size()));
        // A bad id, or one not shared as this kind, fails at once without trying the other kind.
        if (!id || !media_->isShared(*id, kind))
            return nullptr;
        auto opened = HTTPRequestPath::openWithoutLinks(
            baseDir_, { (*parts)[0], std::to_string(*id), VKSharedMedia::originalName(kind) });
        return opened ? std::move(opened->file) : nullptr;
    }
    return nullptr;
}

fs::path FtpVirtualTree::listedFolder(const std::string& directory) const
{
    auto parts = resolve("/", directory);
    fs::path folder = baseDir_;
    // A path that fails to resolve leaves baseDir_ itself.
    for (const auto& part : parts.value_or(std::vector<std::string> {}))
        folder /= part;
    return folder;
}
