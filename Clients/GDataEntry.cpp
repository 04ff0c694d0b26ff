/*
 * Turns a parsed Atom tree into plain entry and feed records, and writes the XML of a new album
 * entry. Links are picked out by the rel attribute of an element's link children. Any element,
 * attribute or link that is absent becomes an empty string, so a reader cannot tell missing from
 * empty.
 */
#include "Clients/GDataEntry.h"

#include "Clients/XMLNode.h"

// Each of &, <, > and " becomes its entity and every other byte is copied as it is, so UTF-8
// passes through unchanged: "a<b & c" gives "a&lt;b &amp; c". Text that is already escaped is
// escaped again.
std::string GDataEntry::escapedText(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

namespace {

// Returns the href of the first link child whose rel matches exactly; later links with the same
// rel are ignored.
std::string link(const XMLNode& node, const std::string& rel)
{
    for (const XMLNode* candidate : node.childrenNamed("link")) {
        if (candidate->attribute("rel").value_or("") == rel)
            return candidate->attribute("href").value_or("");
    }
    return "";
}

}

GDataEntry GDataEntry::fromXML(const XMLNode& entry)
{
    GDataEntry read;
    read.identifier = entry.valueForKeyPath("id").value_or("");
    read.title = entry.valueForKeyPath("title").value_or("");
    read.summary = entry.valueForKeyPath("summary").value_or("");
    read.access = entry.valueForKeyPath("access").value_or("");
    read.editLink = link(entry, "edit");
    read.feedLink = link(entry, "http://schemas.google.com/g/2005#feed");
    return read;
}

std::string GDataEntry::albumXML(const std::string& title, const std::string& summary, const std::string& access)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<entry xmlns=\"http://www.w3.org/2005/Atom\" xmlns:gphoto=\"http://schemas.google.com/photos/2007\">"
           "<title type=\"text\">"
        + escapedText(title) + "</title><summary type=\"text\">" + escapedText(summary) + "</summary><gphoto:access>"
        + escapedText(access)
        + "</gphoto:access><category scheme=\"http://schemas.google.com/g/2005#kind\" "
          "term=\"http://schemas.google.com/photos/2007#album\"/></entry>";
}

std::optional<GDataFeed> GDataFeed::fromXML(const XMLNode& feed)
{
    // The root is compared by its local name, so a prefixed feed element still counts.
    if (feed.localName() != "feed")
        return std::nullopt;
    GDataFeed read;
    for (const XMLNode* entry : feed.childrenNamed("entry"))
        read.entries.push_back(GDataEntry::fromXML(*entry));
    read.postLink = link(feed, "http://schemas.google.com/g/2005#post");
    read.nextLink = link(feed, "next");
    return read;
}
