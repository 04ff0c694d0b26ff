#pragma once

#include <cstdint>
#include <memory>

class KLQHTTPRequest;

// An optional object a caller supplies to follow many requests at once; every hook is optional.
class KLQHTTPRequestQueue {
public:
    virtual ~KLQHTTPRequestQueue() = default;
    virtual void requestDidStart(const std::shared_ptr<KLQHTTPRequest>&) { }
    virtual void requestDidFinish(const std::shared_ptr<KLQHTTPRequest>&) { }
    virtual void requestDidFail(const std::shared_ptr<KLQHTTPRequest>&) { }
    virtual void incrementDownloadSizeBy(std::int64_t) { }
    virtual void incrementDownloadProgressBy(std::int64_t) { }
    virtual void incrementUploadProgressBy(std::int64_t) { }
    virtual void decrementUploadProgressBy(std::int64_t) { }
    virtual void setUploadBufferSize(std::uint64_t) { }
};
