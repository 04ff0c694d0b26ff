#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The media folders of a base folder, with the ids their names give. Only names made of digits
// name a medium; anything else there is not ours to index.
std::vector<std::pair<std::int64_t, std::string>> mediaFolders(const std::filesystem::path& base);
