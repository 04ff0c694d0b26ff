/*
 * Builds record dictionaries from element starts and ends. An element named record_ opens a
 * record. A nested_ name inside a record opens one nested dictionary, and any other element inside
 * a record gets an empty entry that the base class fills with text.
 */
#include "ZWTwitterStatusesParser.h"

#include <algorithm>

void ZWTwitterStatusesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
    std::string_view xml, ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType)
{
    ZWTwitterStatusesParser(delegate, std::move(identifier), requestType, responseType).parse(xml);
}

ZWTwitterStatusesParser::ZWTwitterStatusesParser(ZWTwitterParserDelegate& delegate, std::string identifier,
    int requestType, int responseType, std::string record, std::vector<std::string> nested)
    : ZWTwitterXMLParser(delegate, std::move(identifier), requestType, responseType)
    , record_(std::move(record))
    , nested_(std::move(nested))
{
}

void ZWTwitterStatusesParser::parserDidStartElement(std::string_view name, const Attributes&)
{
    setLastOpenedElement(std::string(name));
    if (name == record_) {
        startRecord();
    } else if (inRecord() && !inNested() && std::find(nested_.begin(), nested_.end(), name) != nested_.end()) {
        startNested(std::string(name));
    } else if (inRecord()) {
        addEmptyEntry(name);
    }
}

void ZWTwitterStatusesParser::didEndElement(std::string_view name)
{
    if (inNested() && std::find(nested_.begin(), nested_.end(), name) != nested_.end()) {
        endNested();
    } else if (name == record_ && inRecord()) {
        // Added just before the record closes, so a source element sent in the reply keeps its own
        // value.
        addSource();
        endRecord();
    }
}
