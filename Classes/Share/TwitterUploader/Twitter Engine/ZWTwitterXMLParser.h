#pragma once

#include "Platform/Foundation/XMLParser.h"
#include "ZWTwitterParserDelegate.h"

#include <optional>
#include <string>

// The common part of the readers of Twitter's XML replies: it runs the platform's parser over
// the reply (no namespaces, no external entities), fills records from elements and their text,
// turns "protected", "truncated" and "following" into booleans, and tells its delegate the records
// or the parse error once the document ends. A reader parses at once, as it is made.
class ZWTwitterXMLParser : public platform::XMLParserDelegate {
public:
    const std::string& lastOpenedElement() const { return lastOpenedElement_; }
    void setLastOpenedElement(std::string name) { lastOpenedElement_ = std::move(name); }
    // Gives the current record the request type, unless the reply had that element itself.
    void addSource();

protected:
    ZWTwitterXMLParser(ZWTwitterParserDelegate& delegate, std::string identifier, int requestType, int responseType);
    // Parses `xml` and tells the delegate how it went.
    void parse(std::string_view xml);

    void parserDidEndElement(std::string_view name) final;
    void parserFoundCharacters(std::string_view text) final;
    // The reader's own step at the end of an element, after the common one.
    virtual void didEndElement(std::string_view /*name*/) { }

    // The record being filled (the nested one while inside it), or none.
    platform::Dictionary* currentNode();
    void startRecord();
    void startNested(const std::string& name);
    void endNested() { nested_.reset(); }
    void endRecord() { inRecord_ = false; }
    bool inRecord() const { return inRecord_; }
    bool inNested() const { return nested_.has_value(); }
    // An empty text entry for an element inside the current record.
    void addEmptyEntry(std::string_view name);

    int requestType() const { return requestType_; }
    ZWTwitterRecords& parsedObjects() { return parsedObjects_; }

private:
    ZWTwitterParserDelegate& delegate_;
    std::string identifier_;
    int requestType_;
    int responseType_;
    ZWTwitterRecords parsedObjects_;
    bool inRecord_ = false;
    std::optional<std::string> nested_;
    std::string lastOpenedElement_;
};
