#pragma once

#include <string>

// The service of one upload job, in the numbering the share screen's messages are keyed by.
enum NXUploadService : int {
    NXUploadServiceFacebook = 0,
    NXUploadServiceTwitter = 1,
    NXUploadServiceFlickr = 2,
    NXUploadServicePicasa = 3,
};

inline constexpr NXUploadService NXUploadServicesInOrder[] = { NXUploadServiceFacebook, NXUploadServiceTwitter,
    NXUploadServiceFlickr, NXUploadServicePicasa };

// A failed upload as the job saw it at the network boundary.
struct NXUploadError {
    std::string domain;
    int code = 0;
    std::string description;
};

// What the queue hands the share screen with a failure: the error and the service it came from.
struct NXUploadErrorReport {
    NXUploadError error;
    NXUploadService from = NXUploadServiceFacebook;
};
