#include "Classes/Share/WiFiSharing/VKUploadReceiver.h"

#include "Clients/TextCase.h"
#include "Clients/UTF8Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "photo.jpg" → "photo-2.jpg", "photo-3.jpg", ... A name that the number would make too long for
// the file system loses characters from the end of its stem (whole UTF-8 characters) and keeps
// its extension; one whose extension leaves no room for a stem is cut as a whole.
std::string numberedName(const std::string& name, int number)
{
    const std::string suffix = "-" + std::to_string(number);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot + suffix.size() >= NAME_MAX)
        dot = name.size();
    std::string stem = name.substr(0, dot);
    std::size_t room = NAME_MAX - suffix.size() - (name.size() - dot);
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    return stem + suffix + name.substr(dot);
}

}

std::optional<std::string> VKUploadReceiver::fileNameFromDisposition(std::string_view disposition)
{
    std::size_t at = disposition.rfind("filename=");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = disposition.substr(at + 9);
    std::size_t open = rest.find('"');
    std::size_t close = open == std::string_view::npos ? std::string_view::npos : rest.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view name = rest.substr(open + 1, close - open - 1);
    std::size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    return std::string(name);
}

VKUploadReceiver::NameCheck VKUploadReceiver::checkName(const std::string& name)
{
    if (name.empty())
        return NameCheck::Empty;
    bool control = std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
    // A name that is not UTF-8 could not be shown on the page, nor be told apart from others there.
    if (name.front() == '.' || control || name.find_first_of("/\\") != std::string::npos || name.size() > 255
        || !clients::isValidUTF8(name))
        return NameCheck::Refused;
    std::string lower = clients::lowercased(name);
    // The database and its backup and journals share the prefix.
    if (lower.rfind("photolibrary", 0) == 0)
        return NameCheck::Refused;
    for (const char* reserved : { "photos", "videos", "wifi", "recordings", "bingsession.file", "firstframepng.png" }) {
        if (lower == reserved)
            return NameCheck::Refused;
    }
    return NameCheck::Accepted;
}

VKUploadReceiver::VKUploadReceiver(fs::path folder)
    : folder_(std::move(folder))
{
}

VKUploadReceiver::~VKUploadReceiver()
{
    abort();
}

bool VKUploadReceiver::begin(const std::string& name)
{
    abort();
    std::string pattern = (folder_ / ".upload-XXXXXX").string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return false;
    temporary_ = pattern;
    name_ = name;
    return true;
}

bool VKUploadReceiver::append(std::string_view bytes)
{
    while (!bytes.empty() && fd_ >= 0) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            abort();
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return fd_ >= 0;
}

std::optional<std::string> VKUploadReceiver::finish()
{
    if (fd_ < 0)
        return std::nullopt;
    bool flushed = ::fsync(fd_) == 0;
    ::close(fd_);
    fd_ = -1;
    for (int number = 1; flushed && number < 1000; ++number) {
        std::string candidate = number == 1 ? name_ : numberedName(name_, number);
        // Linking refuses a name that exists, so nothing already there is ever replaced.
        if (::link(temporary_.c_str(), (folder_ / candidate).c_str()) == 0) {
            ::unlink(temporary_.c_str());
            temporary_.clear();
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    abort();
    return std::nullopt;
}

void VKUploadReceiver::abort()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
