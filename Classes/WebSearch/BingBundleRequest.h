#pragma once

#include "Classes/WebSearch/BingRequest.h"

#include <memory>
#include <vector>

// Several searches of one query in one request: the sources joined by "+", the shared parameters
// once, then each request's own parameters in the order the requests were added. A request added
// here loses its shared parameters, so that they are not sent twice.
class BingBundleRequest : public BingRequest {
public:
    void addRequest(std::shared_ptr<BingRequest> request);
    const std::vector<std::shared_ptr<BingRequest>>& requests() const { return requests_; }

    std::optional<std::string> requestOptions() const override;
    // Nothing while the bundle holds no request that names a source.
    std::optional<std::string> sourceType() const override;

private:
    std::vector<std::shared_ptr<BingRequest>> requests_;
};
