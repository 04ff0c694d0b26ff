/*
 * Reads direct-message replies with the statuses parser, set up for "direct_message" records whose
 * nested "sender" and "recipient" elements become dictionaries.
 */
#include "ZWTwitterMessagesParser.h"

void ZWTwitterMessagesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
    std::string_view xml, ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType)
{
    ZWTwitterMessagesParser(
        delegate, std::move(identifier), requestType, responseType, "direct_message", { "sender", "recipient" })
        .parse(xml);
}
