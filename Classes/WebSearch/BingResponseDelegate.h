#pragma once

#include <memory>
#include <string>

class BingResponse;

// Why a search gave no answer: the connection failed, or the answer could not be read.
struct BingError {
    int code = 0;
    std::string description;
};

// Who hears the answer of a search, on the thread that started it.
class BingResponseDelegate {
public:
    virtual ~BingResponseDelegate() = default;

    // A response; or, with none, the error when there was one, and neither when the document
    // held no response element.
    virtual void receiveBingResponse(const std::shared_ptr<BingResponse>& response, const BingError* error) = 0;
};
