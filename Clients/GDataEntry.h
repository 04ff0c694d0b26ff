#pragma once

#include <optional>
#include <string>
#include <vector>

class XMLNode;

// One Atom entry of a Google Data feed, with what the program reads of albums, photos and videos.
struct GDataEntry {
    std::string identifier;
    std::string title;
    std::string summary;
    // "private", "public", ... for albums.
    std::string access;
    std::string editLink;
    // Where entries are inserted into this entry's own feed (an album's photos).
    std::string feedLink;

    static GDataEntry fromXML(const XMLNode& entry);
    // Text made safe to stand inside an element or an attribute.
    static std::string escapedText(const std::string& text);
    // An album entry ready to insert: title, summary and access.
    static std::string albumXML(const std::string& title, const std::string& summary, const std::string& access);
};

// One page of a feed: its entries and the addresses it names.
struct GDataFeed {
    std::vector<GDataEntry> entries;
    std::string postLink;
    std::string nextLink;

    // Nothing when the document is not an Atom feed.
    static std::optional<GDataFeed> fromXML(const XMLNode& feed);
};
