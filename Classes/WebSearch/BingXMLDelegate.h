#pragma once

#include "Platform/Foundation/XMLParser.h"

#include <memory>
#include <optional>
#include <string>

class BingResponse;
class BingResult;

// Reads one answer document into a response. Element names are taken as they stand, prefix
// included. A picture result is kept only once its thumbnail element has been read, so that
// every result handed on has a thumbnail address; it joins the response opened last before it.
// A result whose element ends without a thumbnail is dropped.
class BingXMLDelegate : public platform::XMLParserDelegate {
public:
    // Nothing when the document held no response element; a bundle when it held several.
    const std::shared_ptr<BingResponse>& response() const { return response_; }

    void parserDidStartElement(std::string_view name, const Attributes& attributes) override;
    void parserDidEndElement(std::string_view name) override;

private:
    void openResult(std::string_view name, const Attributes& attributes);
    void openResponse(std::string_view name, const Attributes& attributes);

    std::shared_ptr<BingResponse> response_;
    std::shared_ptr<BingResponse> current_;
    std::optional<std::string> query_;
    std::shared_ptr<BingResult> searchResult_;
    std::string searchResultName_;
};
