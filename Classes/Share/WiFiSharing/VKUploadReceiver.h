#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// One file uploaded through the web pages: written to a hidden temporary file beside its final
// place and given its name only once complete, so a broken upload leaves nothing behind and an
// existing file is never replaced.
class VKUploadReceiver {
public:
    enum class NameCheck { Accepted, Empty, Refused };

    // The file name a browser gave in a part head's Content-Disposition, as the page expects it:
    // after the last "filename=", between its quotes, after the last backslash (a Windows path).
    // None when the head names no file at all.
    static std::optional<std::string> fileNameFromDisposition(std::string_view disposition);
    // Whether a name may be stored: a plain name, not hidden, no control characters, and none of
    // the names the application keeps in Documents.
    static NameCheck checkName(const std::string& name);

    explicit VKUploadReceiver(std::filesystem::path folder);
    ~VKUploadReceiver();
    VKUploadReceiver(const VKUploadReceiver&) = delete;
    VKUploadReceiver& operator=(const VKUploadReceiver&) = delete;

    [[nodiscard]] bool begin(const std::string& name);
    [[nodiscard]] bool append(std::string_view bytes);
    // The name the file was stored under ("name", or "name-2.ext" when "name" was taken).
    std::optional<std::string> finish();
    void abort();
    bool isReceiving() const { return fd_ >= 0; }

private:
    std::filesystem::path folder_;
    std::filesystem::path temporary_;
    std::string name_;
    int fd_ = -1;
};
