#pragma once

#include "Classes/WebSearch/BingResponse.h"

// The answer of a document that held several responses, in document order.
class BingBundleResponse : public BingResponse {
public:
    void addResponse(std::shared_ptr<BingResponse> response) { responses_.push_back(std::move(response)); }
    const std::vector<std::shared_ptr<BingResponse>>& responses() const { return responses_; }

private:
    std::vector<std::shared_ptr<BingResponse>> responses_;
};
