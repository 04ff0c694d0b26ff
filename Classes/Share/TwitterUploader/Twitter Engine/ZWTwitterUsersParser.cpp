/*
 * Reads user replies with the statuses walk, where "user" is the record and "status" its nested
 * one.
 */
#include "ZWTwitterUsersParser.h"

void ZWTwitterUsersParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
    std::string_view xml, ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType)
{
    ZWTwitterUsersParser(delegate, std::move(identifier), requestType, responseType, "user", { "status" }).parse(xml);
}
