#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace clients {

// An immutable run of bytes shared by reference, so a reply can hand a slice of a page or a
// part head to a socket's write queue without copying it.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(std::string text)
        : storage_(std::make_shared<const std::string>(std::move(text)))
        , size_(storage_->size())
    {
    }

    const char* data() const { return storage_ ? storage_->data() + offset_ : nullptr; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return { data(), size_ }; }

    // A view of part of these bytes that keeps the whole storage alive.
    Bytes slice(std::size_t offset, std::size_t length) const
    {
        Bytes part;
        part.storage_ = storage_;
        part.offset_ = offset_ + std::min(offset, size_);
        part.size_ = std::min(length, size_ - std::min(offset, size_));
        return part;
    }

private:
    std::shared_ptr<const std::string> storage_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
};

}
