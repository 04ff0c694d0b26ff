#pragma once

#include <filesystem>
#include <gtest/gtest.h>

// A fresh application home for one test: a new temporary folder with Documents/, Library/
// and tmp/, empty user defaults and fresh singletons. Everything is removed when it ends.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path documents() const { return root_ / "Documents"; }

    // What a relaunch sees: the same home, with in-memory defaults and singletons dropped.
    static void simulateRestart();

private:
    std::filesystem::path root_;
};

// Base for tests that need nothing more than a fresh home.
class HomeTest : public ::testing::Test {
protected:
    TestHome home_;
};
