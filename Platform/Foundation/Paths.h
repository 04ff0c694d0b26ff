#pragma once

#include <filesystem>

namespace platform {

// The application's home folder, with Documents/, Library/ and tmp/ inside. The entry point
// chooses it (--home, else the PELMO_HOME environment variable, else ./pelmo-home) and each
// test fixture points it at a fresh temporary folder. Safe to call from any thread.
class Paths {
public:
    using Path = std::filesystem::path;

    // Makes the home and its three folders when missing; false when they cannot be made.
    [[nodiscard]] static bool setHome(const Path& home);
    static Path home();

    static Path documentsDirectory();
    static Path libraryDirectory();
    static Path preferencesDirectory();
    static Path temporaryDirectory();
};

}
