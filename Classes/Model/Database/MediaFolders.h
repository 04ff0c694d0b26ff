#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The media folders of a base folder, with the ids their names give. Only names made of digits
// name a medium; anything else there is not ours to index.
std::vector<std::pair<std::int64_t, std::string>> mediaFolders(const std::filesystem::path& base);
// The same, leaving out the folders whose ids `known` answers true for: opening a large library
// looks for the few folders without a row among tens of thousands with one.
std::vector<std::pair<std::int64_t, std::string>> mediaFolders(
    const std::filesystem::path& base, const std::function<bool(std::int64_t)>& known);
