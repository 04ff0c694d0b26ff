/*
 * Serves a body held in memory: each readDataOfLength returns the next slice from offset_ and
 * moves the offset past it, so successive reads walk through the data.
 */
#include "Classes/Share/WiFiSharing/HTTPDataResponse.h"

HTTPDataResponse::HTTPDataResponse(clients::Bytes data, std::string contentType, int status)
    : data_(std::move(data))
    , contentType_(std::move(contentType))
    , status_(status)
{
}

clients::Bytes HTTPDataResponse::readDataOfLength(std::size_t length)
{
    clients::Bytes piece = data_.slice(static_cast<std::size_t>(offset_), length);
    offset_ += piece.size();
    return piece;
}
