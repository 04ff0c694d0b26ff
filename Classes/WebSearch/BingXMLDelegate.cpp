/*
 * Builds responses and results from the XML parser's start and end events. A start element ending
 * in "Result" or "Thumbnail" goes to openResult, "Query" records the search terms, and every other
 * element is tried as a response. A table maps prefixed element names to kind names, which the
 * BingResult and BingResponse factories turn into objects. One result is open at a time; it joins
 * the latest response only when an mms:Thumbnail element ends, and several responses in one
 * document are gathered into a bundle.
 */
#include "Classes/WebSearch/BingXMLDelegate.h"

#include "Classes/WebSearch/BingBundleResponse.h"
#include "Classes/WebSearch/BingImageResult.h"

#include <array>
#include <charconv>

namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    // The size is checked first so substr never starts before the text.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

platform::Dictionary dictionaryOf(const platform::XMLParserDelegate::Attributes& attributes)
{
    platform::Dictionary dictionary;
    for (const auto& [name, value] : attributes)
        dictionary.set(name, platform::Value(value));
    return dictionary;
}

const std::string* find(const platform::XMLParserDelegate::Attributes& attributes, std::string_view name)
{
    // The first match wins when an attribute name repeats.
    for (const auto& [key, value] : attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// Absent or not a number gives 0.
std::uint32_t numberOf(const platform::XMLParserDelegate::Attributes& attributes, std::string_view name)
{
    const std::string* text = find(attributes, name);
    std::uint32_t number = 0;
    // Only leading digits count: "12abc" gives 12; text without a leading digit gives 0.
    if (text)
        std::from_chars(text->data(), text->data() + text->size(), number);
    return number;
}

struct ElementKind {
    std::string_view element;
    std::string_view kind;
};

// The elements that open a result or a response, by the kind each makes.
constexpr std::array<ElementKind, 10> classes { {
    { "mms:ImageResult", "BingImageResult" },
    { "mms:VideoResult", "BingVideoResult" },
    { "web:WebResult", "BingWebResult" },
    { "news:NewsResult", "BingNewsResult" },
    { "pho:PhonebookResult", "BingPhonebookResult" },
    { "mms:Image", "BingImageResponse" },
    { "mms:Video", "BingVideoResponse" },
    { "web:Web", "BingWebResponse" },
    { "news:News", "BingNewsResponse" },
    { "pho:Phonebook", "BingPhonebookResponse" },
} };

std::string_view kindOf(std::string_view element)
{
    for (const auto& entry : classes)
        if (entry.element == element)
            return entry.kind;
    // Unknown elements give an empty kind, which matches neither suffix test below.
    return {};
}

std::shared_ptr<BingResult> makeResult(std::string_view name, platform::Dictionary attributes)
{
    const auto kind = kindOf(name);
    // The suffix test keeps response kinds away from the result factory: "mms:Image" maps to
    // "BingImageResponse" and gives null here.
    return kind.ends_with("Result") ? BingResult::makeResultOfKind(kind, std::move(attributes)) : nullptr;
}

std::shared_ptr<BingResponse> makeResponse(std::string_view name)
{
    const auto kind = kindOf(name);
    return kind.ends_with("Response") ? BingResponse::makeResponseOfKind(kind) : nullptr;
}

}

void BingXMLDelegate::parserDidStartElement(std::string_view name, const Attributes& attributes)
{
    // mms:Thumbnail passes the second test, so inside an open result it reaches openResult as that
    // result's thumbnail.
    if (endsWith(name, "Result") || endsWith(name, "Thumbnail"))
        openResult(name, attributes);
    else if (name == "Query") {
        // The terms apply only to responses opened after this element; one opened earlier keeps
        // whatever query_ held then.
        if (const std::string* terms = find(attributes, "SearchTerms"))
            query_ = *terms;
    } else
        openResponse(name, attributes);
}

void BingXMLDelegate::parserDidEndElement(std::string_view name)
{
    if (name == "mms:Thumbnail") {
        // A result is added only here, and only when a response is open; with none open it is
        // discarded.
        if (current_ && searchResult_)
            current_->addResult(searchResult_);
        searchResult_.reset();
        searchResultName_.clear();
        return;
    }
    // A result that ends without a thumbnail is dropped here; left open, it would take the next
    // result's attributes for its thumbnail and stand in that result's place.
    if (searchResult_ && name == searchResultName_) {
        searchResult_.reset();
        searchResultName_.clear();
    }
}

void BingXMLDelegate::openResult(std::string_view name, const Attributes& attributes)
{
    // With no result open the element starts one, or is ignored when it names no result kind, such
    // as an mms:Thumbnail with no open result.
    if (!searchResult_) {
        searchResult_ = makeResult(name, dictionaryOf(attributes));
        if (searchResult_)
            searchResultName_ = name;
        return;
    }
    // A second element while a result is open is taken as its thumbnail; only image results keep
    // those attributes.
    if (auto picture = std::dynamic_pointer_cast<BingImageResult>(searchResult_))
        picture->setMThumbDictionary(dictionaryOf(attributes));
}

void BingXMLDelegate::openResponse(std::string_view name, const Attributes& attributes)
{
    auto response = makeResponse(name);
    if (!response)
        return;
    // The newest response is the one that later results join.
    current_ = response;
    current_->setTotal(numberOf(attributes, "Total"));
    current_->setOffset(numberOf(attributes, "Offset"));
    current_->setQuery(query_);
    // The first response found is handed out as it is.
    if (!response_) {
        response_ = current_;
        return;
    }
    // Already a bundle: add the new response and refresh the bundle's query.
    if (auto bundle = std::dynamic_pointer_cast<BingBundleResponse>(response_)) {
        bundle->addResponse(current_);
        bundle->setQuery(query_);
        return;
    }
    // A second response wraps the first and the new one in a bundle, keeping their document order.
    auto bundle = std::make_shared<BingBundleResponse>();
    bundle->addResponse(response_);
    bundle->addResponse(current_);
    response_ = bundle;
}
