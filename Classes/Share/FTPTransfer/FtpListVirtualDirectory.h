#pragma once

#include "Classes/Share/WiFiSharing/VKSharedMedia.h"

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// The FTP server's view of the library as a small tree: the Documents folder shows "Photos" and
// "Videos" (each when its folder exists), and those show one "<id>.jpg" or "<id>.mov" per shared
// medium, described by the medium's stored original.

// The entry paths of a directory (a path ending in "Documents", "Documents/Photos" or
// "Documents/Videos"); any other directory has none.
std::vector<std::filesystem::path> FtpVirtualDirectoryEntries(
    const std::filesystem::path& directory, const VKSharedMedia& media);
// The long listing of a directory: one line per entry, each ended by CR LF.
std::string FtpListVirtualDirectory(const std::filesystem::path& directory, const VKSharedMedia& media);
// One "ls -l" style line (without its line end) for an entry path below `root`, a real path. A
// medium is described by its original as opened beneath `root` without following a symbolic
// link; one that cannot be opened so lists as missing. A folder is described as it is, not as
// where a link would lead.
std::string FtpListLine(const std::filesystem::path& entry, const std::filesystem::path& root);
// The low 16 bits of a mode as sixteen "1" and "0" characters, most significant first.
std::string FtpPermissionBitsText(mode_t mode);
// The last nine of those characters as "rwxr-xr-x" letters.
std::string FtpPermissionLetters(const std::string& bitsText);
