#pragma once

#include "Classes/Share/WiFiSharing/HTTPResponse.h"

// Bytes held in memory, such as a generated page; pieces are views of them, never copies.
class HTTPDataResponse : public HTTPResponse {
public:
    HTTPDataResponse(clients::Bytes data, std::string contentType, int status = 200);

    std::uint64_t contentLength() const override { return data_.size(); }
    std::uint64_t offset() const override { return offset_; }
    void setOffset(std::uint64_t offset) override { offset_ = offset; }
    clients::Bytes readDataOfLength(std::size_t length) override;
    int status() const override { return status_; }
    HeaderFields httpHeaders() const override { return { { "Content-Type", contentType_ } }; }

private:
    clients::Bytes data_;
    std::string contentType_;
    std::uint64_t offset_ = 0;
    int status_ = 200;
};
