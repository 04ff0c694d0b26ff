/*
 * Reads and writes XML property lists through libxml2: parse builds a document tree, checks for a
 * plist root holding a single element, and turns that element into a Value by recursing through
 * parseNode, where any unknown tag, bad number, bad date or broken dictionary makes the whole
 * parse fail. serialize walks a Value with a text writer into a tab-indented memory buffer.
 * writeFile checks strings with canHold, serializes, parses the text back, and only then writes
 * the file.
 */
#include "Platform/Foundation/PropertyList.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/UnicodeText.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

namespace platform {

namespace {

// Deeper nesting than any real settings file is refused rather than recursed into.
constexpr int maxDepth = 64;

// The XML library sets up its global tables (the character encodings among them) on first use,
// which two threads must not do at once: a settings file read on one thread while the cookie jar
// was written on another raced there. Static initialisation runs before any thread is started.
[[maybe_unused]] const bool xmlLibraryReady = (xmlInitParser(), true);

const char* name(xmlNode* node)
{
    return reinterpret_cast<const char*>(node->name);
}

bool isNamed(xmlNode* node, std::string_view expected)
{
    return node->type == XML_ELEMENT_NODE && expected == name(node);
}

// Only literal text: entity references are left out rather than expanded.
std::string textOf(xmlNode* element)
{
    std::string text;
    for (xmlNode* child = element->children; child; child = child->next) {
        // Comments and other node kinds are skipped; text and CDATA pieces are joined, so
        // "a<![CDATA[b]]>" gives "ab".
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += reinterpret_cast<const char*>(child->content);
    }
    return text;
}

xmlNode* firstElement(xmlNode* node)
{
    // Skips whitespace text, comments and processing instructions between elements; null when none
    // is left.
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

std::string_view trimmed(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<Value> parseInteger(std::string_view text)
{
    text = trimmed(text);
    // from_chars takes no leading plus, so "+42" is read as 42 only after this step.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // The narrowest width that holds the number: 2147483647 stays 32-bit, 2147483648 becomes
    // 64-bit; beyond 64 bits from_chars reports out of range and the parse fails.
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
        return Value(static_cast<std::int32_t>(number));
    return Value(number);
}

std::optional<Value> parseReal(std::string_view text)
{
    // strtod needs a terminated string, hence the copy; it also accepts "nan" and "infinity",
    // which realText writes.
    std::string copy(trimmed(text));
    if (copy.empty())
        return std::nullopt;
    char* end = nullptr;
    double number = std::strtod(copy.c_str(), &end);
    // Trailing characters make the text not a real, so "1.5x" fails.
    if (end != copy.c_str() + copy.size())
        return std::nullopt;
    return Value(number);
}

// ISO 8601 in UTC, as property lists write it: 2001-01-01T00:00:00Z.
std::optional<Value> parseDate(std::string_view text)
{
    std::string copy(trimmed(text));
    std::tm parts {};
    char zone = 0;
    int consumed = 0;
    // %n records how many characters were read and is not counted in the return of 7, so comparing
    // it to the length refuses any text after the Z.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
            &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone, &consumed)
            != 7
        || zone != 'Z' || static_cast<std::size_t>(consumed) != copy.size())
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0; timegm reads the fields as UTC, so
    // 2001-01-01T00:00:00Z gives 978307200 seconds.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return Value(Value::Date { static_cast<double>(timegm(&parts)) });
}

std::optional<Value> parseNode(xmlNode* node, int depth);

std::optional<Value> parseArray(xmlNode* node, int depth)
{
    Value::Array array;
    // Any item that fails to parse makes the whole array fail.
    for (xmlNode* child = firstElement(node->children); child; child = firstElement(child->next)) {
        auto item = parseNode(child, depth + 1);
        if (!item)
            return std::nullopt;
        array.push_back(std::move(*item));
    }
    return Value(std::move(array));
}

std::optional<Value> parseDictionary(xmlNode* node, int depth)
{
    Value::Dictionary dictionary;
    for (xmlNode* keyNode = firstElement(node->children); keyNode; keyNode = firstElement(keyNode->next)) {
        // Entries come in pairs of key then value element; an element left over at the end has no
        // value and fails the dictionary.
        xmlNode* valueNode = firstElement(keyNode->next);
        if (!isNamed(keyNode, "key") || !valueNode)
            return std::nullopt;
        auto item = parseNode(valueNode, depth + 1);
        if (!item)
            return std::nullopt;
        dictionary.set(textOf(keyNode), std::move(*item));
        // Moves to the value, so the loop step lands on the next key.
        keyNode = valueNode;
    }
    return Value(std::move(dictionary));
}

std::optional<Value> parseNode(xmlNode* node, int depth)
{
    // The top element is depth 0 and each array or dictionary adds one, so a value nested beyond
    // 64 levels fails the parse.
    if (depth > maxDepth)
        return std::nullopt;
    std::string_view tag = name(node);
    if (tag == "dict")
        return parseDictionary(node, depth);
    if (tag == "array")
        return parseArray(node, depth);
    if (tag == "string")
        return Value(textOf(node));
    if (tag == "integer")
        return parseInteger(textOf(node));
    if (tag == "real")
        return parseReal(textOf(node));
    if (tag == "true")
        return Value(true);
    if (tag == "false")
        return Value(false);
    if (tag == "date")
        return parseDate(textOf(node));
    if (tag == "data") {
        auto bytes = Base64::decode(textOf(node));
        // Data is base64 text; text that does not decode fails the parse.
        return bytes ? std::optional<Value>(Value(std::move(*bytes))) : std::nullopt;
    }
    return std::nullopt;
}

// Deleters let unique_ptr free libxml2 objects with the library's own functions on every return
// path.
struct DocumentDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

struct WriterDeleter {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};

struct BufferDeleter {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

const xmlChar* xml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

std::string realText(double number)
{
    // Spelled so that strtod in parseReal reads them back as the same values.
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    // to_chars gives the shortest text that reads back as the same double.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string text(buffer, end);
    // Keep it visibly a real even when it has no fraction.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string dateText(double seconds)
{
    // Fractions of a second are dropped; flooring keeps times before 1970 right, so -0.5 becomes
    // 1969-12-31T23:59:59Z.
    std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm parts {};
    gmtime_r(&whole, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

void writeElement(xmlTextWriter* writer, const char* tag, const std::string& text)
{
    xmlTextWriterWriteElement(writer, xml(tag), xml(text.c_str()));
}

void writeValue(xmlTextWriter* writer, const Value& value)
{
    using Type = Value::Type;
    switch (value.type()) {
    case Type::Null:
        // Property lists have no null; an empty string is what the handset's writers fall back to.
        writeElement(writer, "string", "");
        break;
    case Type::Bool:
        xmlTextWriterStartElement(writer, xml(value.boolValue() ? "true" : "false"));
        xmlTextWriterEndElement(writer);
        break;
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
        // All three widths go out as their 64-bit value; reading back picks the width again by
        // size.
        writeElement(writer, "integer", std::to_string(value.longValue()));
        break;
    case Type::Float:
    case Type::Double:
        writeElement(writer, "real", realText(value.doubleValue()));
        break;
    case Type::String:
        writeElement(writer, "string", *value.string());
        break;
    case Type::Data:
        writeElement(writer, "data", Base64::encode(*value.data()));
        break;
    case Type::Date:
        writeElement(writer, "date", dateText(value.date()->secondsSince1970));
        break;
    case Type::Array:
        xmlTextWriterStartElement(writer, xml("array"));
        for (const auto& item : *value.array())
            writeValue(writer, item);
        xmlTextWriterEndElement(writer);
        break;
    case Type::Dictionary: {
        const auto& dictionary = *value.dictionary();
        xmlTextWriterStartElement(writer, xml("dict"));
        // Keys are written in the dictionary's index order.
        for (std::size_t i = 0; i < dictionary.size(); ++i) {
            writeElement(writer, "key", dictionary.keyAt(i));
            writeValue(writer, dictionary.valueAt(i));
        }
        xmlTextWriterEndElement(writer);
        break;
    }
    }
}

}

std::optional<Value> PropertyList::parse(std::string_view text)
{
    // xmlReadMemory takes an int length, so larger text is refused rather than cut.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // NONET keeps the parser off the network; the other two flags silence libxml2's error and
    // warning output.
    std::unique_ptr<xmlDoc, DocumentDeleter> doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        return std::nullopt;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !isNamed(root, "plist"))
        return std::nullopt;
    xmlNode* top = firstElement(root->children);
    // The plist element must hold exactly one value element.
    if (!top || firstElement(top->next))
        return std::nullopt;
    return parseNode(top, 0);
}

std::optional<Value> PropertyList::readFile(const std::filesystem::path& path)
{
    auto bytes = FileManager::readFile(path);
    if (!bytes)
        return std::nullopt;
    return parse(stringView(*bytes));
}

std::string PropertyList::serialize(const Value& root)
{
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    // The buffer is declared first, so it is destroyed after the writer that fills it.
    std::unique_ptr<xmlTextWriter, WriterDeleter> writer(xmlNewTextWriterMemory(buffer.get(), 0));
    xmlTextWriterSetIndent(writer.get(), 1);
    xmlTextWriterSetIndentString(writer.get(), xml("\t"));
    xmlTextWriterStartDocument(writer.get(), nullptr, "UTF-8", nullptr);
    xmlTextWriterStartElement(writer.get(), xml("plist"));
    xmlTextWriterWriteAttribute(writer.get(), xml("version"), xml("1.0"));
    writeValue(writer.get(), root);
    xmlTextWriterEndDocument(writer.get());
    // Freeing the writer before reading makes sure it is done with the buffer.
    writer.reset();
    return { reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
        static_cast<std::size_t>(xmlBufferLength(buffer.get())) };
}

bool PropertyList::writeFile(const std::filesystem::path& path, const Value& root, mode_t mode)
{
    // The writer copies bytes XML cannot hold into the file as they are, and the reader then
    // refuses the whole file; checking the text first names the cause, reading back catches the rest.
    if (!canHold(root))
        return false;
    const std::string text = serialize(root);
    // Parsing the text back catches what canHold does not check, such as nesting deeper than
    // maxDepth; the file is written only when it parses.
    return parse(text) && FileManager::writeAtomically(path, text, mode);
}

bool PropertyList::canHold(const Value& value)
{
    // Strings and keys are the only text checked; every other kind passes, being written as
    // numbers, dates or base64.
    if (const auto* text = value.string())
        return UnicodeText::isXMLText(*text);
    if (const auto* array = value.array()) {
        for (const auto& item : *array) {
            if (!canHold(item))
                return false;
        }
        return true;
    }
    if (const auto* dictionary = value.dictionary()) {
        for (std::size_t i = 0; i < dictionary->size(); ++i) {
            if (!UnicodeText::isXMLText(dictionary->keyAt(i)) || !canHold(dictionary->valueAt(i)))
                return false;
        }
    }
    return true;
}

}
