#pragma once

#include <optional>
#include <string>

// What the upload queue's Twitter job holds of a photo request: start it, or cancel it from
// another thread.
class NXUploadRequestInterface {
public:
    virtual ~NXUploadRequestInterface() = default;
    virtual void cancelUpload() = 0;
    // `data` is the JPEG (empty: none could be made); without a message only the picture goes up.
    virtual void uploadAndPostImageDataWithMessage(std::string data, std::optional<std::string> message) = 0;
};
