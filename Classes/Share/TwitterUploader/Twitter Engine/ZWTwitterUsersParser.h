#pragma once

#include "ZWTwitterStatusesParser.h"

// Reads replies made of "user" records, each with a nested "status" record.
class ZWTwitterUsersParser : public ZWTwitterStatusesParser {
public:
    static void parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(std::string_view xml,
        ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType);

private:
    using ZWTwitterStatusesParser::ZWTwitterStatusesParser;
};
