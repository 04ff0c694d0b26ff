#pragma once

#include "Classes/Model/Database/MediaFolders.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The media store's work on the library's folders and files, apart from the records' own.

// Removes the hidden temporaries of web uploads that were cut off (the process ended before the
// upload finished): nothing else ever removes them. Only for when no upload can be under way.
void removeUploadLeftovers(const std::filesystem::path& documents);

// Copies a file so that `to` is either the whole copy or not there at all (a temporary file in
// the same folder, synced, then renamed); false, with nothing left behind, when it fails.
bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);
