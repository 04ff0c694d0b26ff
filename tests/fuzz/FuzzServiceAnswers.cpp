// The web services' XML answers as a broken or hostile server might send them, each input read by
// every reader the sharing code has: Atom feeds (Picasa, YouTube), Flickr's and Facebook's answers
// (read through XMLNode by the paths their clients follow), TwitVid's <rsp> and the Twitter
// engine's four record readers. Nothing may crash, and each Twitter reader tells its outcome once.
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterMessagesParser.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterMiscParser.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterStatusesParser.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/ZWTwitterUsersParser.h"
#include "Clients/GDataEntry.h"
#include "Clients/TwitVidAnswer.h"
#include "Clients/XMLNode.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A Twitter reader's outcome: exactly one, once.
class Outcome : public ZWTwitterParserDelegate {
public:
    void parsingSucceededForRequestOfResponseTypeWithParsedObjects(
        const std::string&, int, const ZWTwitterRecords& records) override
    {
        ++calls;
        for (const auto& record : records)
            (void)record.size();
    }
    void parsingFailedForRequestOfResponseTypeWithError(const std::string&, int, const ZWTwitterError&) override
    {
        ++calls;
    }
    int calls = 0;
};

void readAsTwitter(std::string_view xml)
{
    using Reader = void (*)(std::string_view, ZWTwitterParserDelegate&, std::string, int, int);
    const Reader readers[] = {
        ZWTwitterStatusesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType,
        ZWTwitterUsersParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType,
        ZWTwitterMessagesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType,
        ZWTwitterMiscParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType,
    };
    for (auto read : readers) {
        Outcome outcome;
        read(xml, outcome, "id", 4, 0);
        if (outcome.calls != 1)
            std::abort();
    }
}

void readAsXMLServices(std::string_view xml)
{
    auto root = XMLNode::parse(xml);
    if (!root)
        return;
    if (auto feed = GDataFeed::fromXML(*root))
        for (const auto& entry : feed->entries)
            (void)GDataEntry::albumXML(entry.title, entry.summary, entry.access);
    // Flickr: <rsp stat="..."> with <err code msg/> or the answer's paths.
    (void)root->attribute("stat");
    if (const XMLNode* err = root->child("err")) {
        (void)err->attribute("code");
        (void)err->attribute("msg");
    }
    for (const char* path : { "auth.token", "auth.user.username", "photoid", "user.username" })
        (void)root->valueForKeyPath(path);
    // Facebook: an error_response's fields, or a session's.
    for (const char* path : { "error_code", "error_msg", "request_args", "session_key", "secret", "uid", "expires" })
        (void)root->valueForKeyPath(path);
    for (const XMLNode* child : root->childrenNamed("arg"))
        (void)child->text();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    readAsXMLServices(xml);
    (void)TwitVidAnswer::parse(xml);
    readAsTwitter(xml);
    return 0;
}
