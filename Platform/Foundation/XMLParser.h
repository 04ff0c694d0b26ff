#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// What an event-driven XML parser tells its delegate, in document order, while it reads.
class XMLParserDelegate {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    virtual ~XMLParserDelegate() = default;

    // Names are given as the document writes them, prefix included: no namespace processing.
    virtual void parserDidStartElement(std::string_view /*name*/, const Attributes& /*attributes*/) { }
    virtual void parserDidEndElement(std::string_view /*name*/) { }
    // Text and CDATA between tags, possibly in several pieces; references already resolved.
    virtual void parserFoundCharacters(std::string_view /*text*/) { }
};

// Why a document could not be read.
struct XMLParserError {
    int code = 0;
    std::string description;
};

// Reads one document from memory and reports its elements to a delegate. Answers come from
// outside, so the reader never touches the network, loads no DTD and expands no entity but the
// five the language predefines.
class XMLParser {
public:
    // True when the whole document was well-formed; otherwise `error` says why (the delegate may
    // already have heard of the elements before the fault).
    [[nodiscard]] static bool parse(
        std::string_view document, XMLParserDelegate& delegate, std::optional<XMLParserError>* error = nullptr);
};

}
