#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"
#include "Clients/FileDescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a client's names lead in the FTP server's tree. Every name resolves against "/",
// "/Photos", "/Videos" and the "<id>.jpg" / "<id>.mov" of shared media, never against the disk,
// so no spelling reaches the database, an upload or a locked medium.
class FtpVirtualTree {
public:
    FtpVirtualTree(std::filesystem::path baseDir, std::shared_ptr<const VKSharedMedia> media);

    const std::filesystem::path& baseDir() const { return baseDir_; }
    const VKSharedMedia& media() const { return *media_; }

    // The client path of `name` taken from `currentDir`, "." and ".." applied; none when it
    // climbs above "/".
    static std::optional<std::vector<std::string>> resolve(const std::string& currentDir, const std::string& name);
    // "/" for the root, "/Photos" for the photos folder.
    static std::string clientPath(const std::vector<std::string>& components);

    // The directory `name` leads to ("/", "/Photos" or "/Videos"); none for anything else and
    // for a media folder that does not exist.
    std::optional<std::string> directory(const std::string& currentDir, const std::string& name) const;
    // The stored original that the file `name` stands for, opened beneath the base folder
    // without following a symbolic link on the way (one planted in a medium's folder could lead
    // to a locked medium's file or to the database); none unless it names a shared medium whose
    // original is a regular file there.
    std::shared_ptr<clients::FileDescriptor> openFile(const std::string& currentDir, const std::string& name) const;
    // The folder on disk whose virtual listing `directory` shows.
    std::filesystem::path listedFolder(const std::string& directory) const;

private:
    std::filesystem::path baseDir_;
    std::shared_ptr<const VKSharedMedia> media_;
};
