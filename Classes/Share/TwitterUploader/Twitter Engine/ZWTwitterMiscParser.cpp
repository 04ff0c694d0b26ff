/*
 * Reads replies made of loose key and value elements into one record, using the statuses parser's
 * machinery, and turns "remaining_hits" into a number when it closes.
 */
#include "ZWTwitterMiscParser.h"

#include <charconv>

void ZWTwitterMiscParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
    std::string_view xml, ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType)
{
    ZWTwitterMiscParser(delegate, std::move(identifier), requestType, responseType).parse(xml);
}

void ZWTwitterMiscParser::parserDidStartElement(std::string_view name, const Attributes&)
{
    setLastOpenedElement(std::string(name));
    // The root is an entry too: an answer such as <friends>true</friends> is its own value.
    if (!inRecord())
        startRecord();
    addEmptyEntry(name);
}

void ZWTwitterMiscParser::didEndElement(std::string_view name)
{
    auto* node = currentNode();
    // Only a closing "remaining_hits" element that holds text is converted, and every other
    // element keeps its text.
    auto* entry = node && name == "remaining_hits" ? node->find(name) : nullptr;
    if (!entry || !entry->string())
        return;
    const std::string& text = *entry->string();
    std::int64_t number = 0;
    // Text that does not begin with digits leaves number at 0, so "abc" becomes 0 while "150"
    // becomes 150.
    std::from_chars(text.data(), text.data() + text.size(), number);
    *entry = platform::Value::fromLong(number);
}
