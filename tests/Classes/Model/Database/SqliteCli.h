#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

// The real sqlite3 command-line tool, as an independent reader and writer of a database file.
class SqliteCli {
public:
    // Runs the SQL in one batch and answers what the tool printed (rows as a|b, one per line).
    static std::string run(const std::filesystem::path& database, const std::string& sql);

    // A session kept open, for holding a lock while the code under test works.
    explicit SqliteCli(const std::filesystem::path& database);
    ~SqliteCli();
    SqliteCli(const SqliteCli&) = delete;
    SqliteCli& operator=(const SqliteCli&) = delete;

    void send(const std::string& line);
    // Reads the tool's output until the text shows up; false after the time-out.
    bool waitFor(const std::string& text, double timeoutSeconds = 10);
    // Ends the session (".quit") and waits for the tool.
    void quit();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string received_;
};
