#pragma once

#include "Classes/WebSearch/BingPagedRequest.h"

// A phone book search: the kind of entries (businesses or people) and their order.
class BingPhonebookRequest : public BingPagedRequest {
public:
    BingPhonebookRequest();

    void setFileType(const std::string& value) { setText("fileType", value); }
    void setSortBy(const std::string& value) { setText("sortBy", value); }

    std::optional<std::string> sourceType() const override { return "phonebook"; }
};
