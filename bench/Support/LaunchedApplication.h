#pragma once

#include <filesystem>
#include <memory>

class PelmoAppDelegate;

namespace pelmo::bench {

// The application as the entry point launches it, on a fresh temporary home at a screen scale;
// terminated, with its singletons and home gone, at the end.
struct LaunchedApplication {
    explicit LaunchedApplication(double scale);
    ~LaunchedApplication();
    LaunchedApplication(const LaunchedApplication&) = delete;
    LaunchedApplication& operator=(const LaunchedApplication&) = delete;

    std::filesystem::path home;
    std::shared_ptr<PelmoAppDelegate> delegate;
};

}
