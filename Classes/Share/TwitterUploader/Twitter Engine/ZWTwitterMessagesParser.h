#pragma once

#include "ZWTwitterStatusesParser.h"

// Reads replies made of "direct_message" records, each with nested "sender" and "recipient".
class ZWTwitterMessagesParser : public ZWTwitterStatusesParser {
public:
    static void parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(std::string_view xml,
        ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType);

private:
    using ZWTwitterStatusesParser::ZWTwitterStatusesParser;
};
