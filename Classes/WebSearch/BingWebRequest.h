#pragma once

#include "Classes/WebSearch/BingPagedRequest.h"

// A search of web pages: the file types to keep and the service's options.
class BingWebRequest : public BingPagedRequest {
public:
    BingWebRequest();

    void setFileType(const std::string& value) { setText("fileType", value); }
    void setWebOptions(const std::string& value) { setText("webOptions", value); }

    std::optional<std::string> sourceType() const override { return "web"; }
};
