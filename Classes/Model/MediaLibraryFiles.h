#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The media store's work on the library's folders and files, apart from the records' own.

// Removes every media folder, under both base folders, whose id is not among `rows`: what a save
// interrupted before its row was inserted leaves behind. Names that are not all digits are not
// media folders and stay.
void removeMediaFoldersWithoutRows(std::vector<std::int64_t> rows);

// Copies a file so that `to` is either the whole copy or not there at all (a temporary file in
// the same folder, synced, then renamed); false, with nothing left behind, when it fails.
bool copyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);
