#pragma once

#include "Platform/Foundation/HTTPBodySource.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// Every request body goes out through one of these: it reads from memory or from a file and
// counts what it hands over against the process's bandwidth, holding the sender back while the
// limit is spent. All such streams read one at a time.
class KLQInputStream : public platform::HTTPBodySource {
public:
    static std::shared_ptr<KLQInputStream> inputStreamWithData(std::string data);
    // Empty when the file cannot be opened.
    static std::shared_ptr<KLQInputStream> inputStreamWithFileAtPath(const std::filesystem::path& path);
    ~KLQInputStream() override;

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool rewind() override;

private:
    KLQInputStream(std::string data, std::FILE* file);
    std::optional<std::size_t> readWrapped(char* buffer, std::size_t length);

    std::string data_;
    std::size_t offset_ = 0;
    std::FILE* file_ = nullptr;
};
