/*
 * Base of the status and user readers. The platform parser calls back into it, currentNode picks
 * the dictionary that text and entries go to, and parse reports every record or the one error at
 * the end.
 */
#include "ZWTwitterXMLParser.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> booleanElements = { "protected", "truncated", "following" };
constexpr std::string_view sourceKey = "source_api_request_type";

}

ZWTwitterXMLParser::ZWTwitterXMLParser(
    ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType)
    : delegate_(delegate)
    , identifier_(std::move(identifier))
    , requestType_(requestType)
    , responseType_(responseType)
{
}

void ZWTwitterXMLParser::parse(std::string_view xml)
{
    std::optional<platform::XMLParserError> error;
    if (platform::XMLParser::parse(xml, *this, &error)) {
        delegate_.parsingSucceededForRequestOfResponseTypeWithParsedObjects(identifier_, responseType_, parsedObjects_);
        return;
    }
    // Records read before the fault are dropped with the reply.
    ZWTwitterError failure { "XMLParser", error ? error->code : 0,
        error ? error->description : "The reply is not well-formed XML." };
    delegate_.parsingFailedForRequestOfResponseTypeWithError(identifier_, responseType_, failure);
}

platform::Dictionary* ZWTwitterXMLParser::currentNode()
{
    // Outside a record, or before any record exists, there is nowhere to write, so callers do
    // nothing.
    if (!inRecord_ || parsedObjects_.empty())
        return nullptr;
    auto& record = parsedObjects_.back();
    if (!nested_)
        return &record;
    auto* nested = record.find(*nested_);
    // A nested name with no entry, or an entry that is not a dictionary, gives no node.
    return nested ? nested->dictionary() : nullptr;
}

void ZWTwitterXMLParser::startRecord()
{
    parsedObjects_.emplace_back();
    inRecord_ = true;
    nested_.reset();
}

void ZWTwitterXMLParser::startNested(const std::string& name)
{
    if (auto* record = currentNode()) {
        record->set(name, platform::Value(platform::Dictionary {}));
        nested_ = name;
    }
}

void ZWTwitterXMLParser::addEmptyEntry(std::string_view name)
{
    if (auto* node = currentNode())
        node->set(name, platform::Value(std::string()));
}

void ZWTwitterXMLParser::addSource()
{
    auto* node = currentNode();
    // An entry already present, for example one the reply sent, is not overwritten.
    if (node && !node->contains(sourceKey))
        node->set(sourceKey, platform::Value::fromInt(requestType_));
}

void ZWTwitterXMLParser::parserFoundCharacters(std::string_view text)
{
    auto* node = currentNode();
    // Text is appended, so text reported in several calls joins up. Only string entries take it,
    // not a nested dictionary or a value already made boolean.
    auto* entry = node && !lastOpenedElement_.empty() ? node->find(lastOpenedElement_) : nullptr;
    if (entry && entry->string())
        *entry = platform::Value(*entry->string() + std::string(text));
}

void ZWTwitterXMLParser::parserDidEndElement(std::string_view name)
{
    // Cleared first so that text between closing tags is not appended to the element just closed.
    lastOpenedElement_.clear();
    auto* node = currentNode();
    for (auto element : booleanElements) {
        auto* entry = node && name == element ? node->find(name) : nullptr;
        // For example, <protected>true</protected> becomes true, and any other text becomes false.
        if (entry && entry->string())
            *entry = platform::Value(*entry->string() == "true");
    }
    didEndElement(name);
}
