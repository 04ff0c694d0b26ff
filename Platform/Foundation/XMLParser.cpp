#include "Platform/Foundation/XMLParser.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>

namespace platform {

namespace {

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

std::string_view textOf(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// Without entity substitution the parser keeps an escaped ampersand as its character reference,
// so that the value could be written back unchanged; every other reference is already resolved.
std::string attributeValue(std::string_view value)
{
    constexpr std::string_view ampersand = "&#38;";
    std::string text;
    for (std::size_t at = value.find(ampersand); at != std::string_view::npos; at = value.find(ampersand)) {
        text.append(value.substr(0, at)).push_back('&');
        value.remove_prefix(at + ampersand.size());
    }
    return text.append(value);
}

void startElement(void* userData, const xmlChar* name, const xmlChar** attributes)
{
    XMLParserDelegate::Attributes pairs;
    for (auto pair = attributes; pair && pair[0]; pair += 2)
        pairs.emplace_back(textOf(pair[0]), attributeValue(textOf(pair[1])));
    static_cast<XMLParserDelegate*>(userData)->parserDidStartElement(textOf(name), pairs);
}

void endElement(void* userData, const xmlChar* name)
{
    static_cast<XMLParserDelegate*>(userData)->parserDidEndElement(textOf(name));
}

void characters(void* userData, const xmlChar* text, int length)
{
    static_cast<XMLParserDelegate*>(userData)->parserFoundCharacters(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

// Errors are read from the context at the end, not printed as they come.
void ignoreMessage(void*, const char*, ...)
{
}

XMLParserError errorOf(xmlParserCtxt* context)
{
    const xmlError* last = xmlCtxtGetLastError(context);
    if (!last || last->code == XML_ERR_OK)
        return { XML_ERR_INTERNAL_ERROR, "The document is not well-formed XML." };
    std::string message = last->message ? last->message : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return { last->code, message.empty() ? "The document is not well-formed XML." : message };
}

}

bool XMLParser::parse(std::string_view document, XMLParserDelegate& delegate, std::optional<XMLParserError>* error)
{
    if (document.size() > INT_MAX) {
        if (error)
            *error = XMLParserError { XML_ERR_INTERNAL_ERROR, "The document is too large." };
        return false;
    }
    // A SAX1 handler: element names arrive whole ("mms:Image"), and with no entity or DTD
    // callbacks of its own nothing outside the document can be pulled in.
    xmlSAXHandler handler {};
    handler.initialized = 1;
    handler.startElement = startElement;
    handler.endElement = endElement;
    handler.characters = characters;
    handler.cdataBlock = characters;
    handler.warning = ignoreMessage;
    handler.error = ignoreMessage;
    handler.fatalError = ignoreMessage;
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreatePushParserCtxt(&handler, &delegate, nullptr, 0, nullptr));
    if (!context) {
        if (error)
            *error = XMLParserError { XML_ERR_NO_MEMORY, "The parser could not be made." };
        return false;
    }
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);
    int status = xmlParseChunk(context.get(), document.data(), static_cast<int>(document.size()), 1);
    bool wellFormed = status == XML_ERR_OK && context->wellFormed;
    if (!wellFormed && error)
        *error = errorOf(context.get());
    return wellFormed;
}

}
