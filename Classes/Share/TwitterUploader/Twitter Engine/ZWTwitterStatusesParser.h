#pragma once

#include "ZWTwitterXMLParser.h"

#include <initializer_list>
#include <vector>

// Reads replies made of "status" records, each with a nested "user" record. The readers of users
// and of direct messages are the same walk over other element names.
class ZWTwitterStatusesParser : public ZWTwitterXMLParser {
public:
    static void parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(std::string_view xml,
        ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType);

protected:
    ZWTwitterStatusesParser(ZWTwitterParserDelegate& delegate, std::string identifier, int requestType,
        int responseType, std::string record = "status", std::vector<std::string> nested = { "user" });

    void parserDidStartElement(std::string_view name, const Attributes& attributes) override;
    void didEndElement(std::string_view name) override;

private:
    std::string record_;
    std::vector<std::string> nested_;
};
