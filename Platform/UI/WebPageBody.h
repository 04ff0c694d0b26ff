#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A page's HTML as it arrives, kept in pieces: the main thread never copies the whole of a long
// page (each copy of a few megabytes took it tens of milliseconds), and a layout takes what has
// come so far without copying it, to join it on its own thread. A piece handed out is never
// written again; what comes after goes into a new one.
class WebPageBody {
public:
    using Pieces = std::vector<std::shared_ptr<const std::string>>;

    WebPageBody() = default;
    explicit WebPageBody(std::string html);

    void append(std::string_view data);
    std::size_t size() const { return size_; }
    // What has come so far.
    Pieces pieces();

    // The pieces as one text, no longer than `limit`, of whole UTF-8 characters.
    static std::string join(const Pieces& pieces, std::size_t limit = std::string::npos);

private:
    // Big enough that a long page comes in a few hundred pieces, however it trickles in.
    static constexpr std::size_t pieceBytes = 64 * 1024;

    std::vector<std::shared_ptr<std::string>> pieces_;
    // The last piece has been handed out.
    bool sealed_ = false;
    std::size_t size_ = 0;
};

}
