#pragma once

#include <filesystem>
#include <optional>

// Files a request writes while it runs (bodies that may hold secrets, downloads in progress): made
// with mkstemp, readable only by us, in a folder of their own under the home's tmp/.
class KLQTemporaryFile {
public:
    // An empty file that did not exist before, or nothing when it could not be made.
    static std::optional<std::filesystem::path> create();
    static std::filesystem::path folder();
    // Removes the files that requests of an earlier run left behind (a run that was killed, or
    // lost its power, never removed them). Called once at launch, before any request runs.
    static void removeLeftovers();
};
