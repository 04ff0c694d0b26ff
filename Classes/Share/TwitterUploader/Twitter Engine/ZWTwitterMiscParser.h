#pragma once

#include "ZWTwitterStatusesParser.h"

// Reads replies of loose key and value pairs into one record: the first element starts it and
// every element, the first included, is an entry; "remaining_hits" becomes a number.
class ZWTwitterMiscParser : public ZWTwitterStatusesParser {
public:
    static void parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(std::string_view xml,
        ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType);

private:
    using ZWTwitterStatusesParser::ZWTwitterStatusesParser;
    void parserDidStartElement(std::string_view name, const Attributes& attributes) override;
    void didEndElement(std::string_view name) override;
};
