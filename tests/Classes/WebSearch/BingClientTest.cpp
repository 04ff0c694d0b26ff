/*
 * Checks the Bing search client, first with no network and then against a local service. It covers
 * how request URLs and per-source parameters are built and escaped. It also covers how
 * BingXMLDelegate turns attribute-based XML into typed responses and results, and how responses
 * and results survive an archive round trip. BingClientTest puts a fixed prefix into the
 * BingServiceURL setting before each test, so whole URLs can be compared as strings.
 * BingServiceTest replaces that setting with the address of a service it starts, and reads back
 * that service's request log.
 */
#include "App/StandInService.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/WebSearch/Bing.h"
#include "Classes/WebSearch/BingBundleRequest.h"
#include "Classes/WebSearch/BingBundleResponse.h"
#include "Classes/WebSearch/BingImageRequest.h"
#include "Classes/WebSearch/BingImageResponse.h"
#include "Classes/WebSearch/BingImageResult.h"
#include "Classes/WebSearch/BingNewsRequest.h"
#include "Classes/WebSearch/BingNewsResponse.h"
#include "Classes/WebSearch/BingNewsResult.h"
#include "Classes/WebSearch/BingPhonebookRequest.h"
#include "Classes/WebSearch/BingPhonebookResult.h"
#include "Classes/WebSearch/BingVideoRequest.h"
#include "Classes/WebSearch/BingVideoResult.h"
#include "Classes/WebSearch/BingWebRequest.h"
#include "Classes/WebSearch/BingWebResponse.h"
#include "Classes/WebSearch/BingWebResult.h"
#include "Classes/WebSearch/BingXMLDelegate.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/ExternalTools.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <typeinfo>

namespace {

// Every URL built in BingClientTest starts with this prefix; only the last test of the file sends
// a search to it, and that test expects the connection to fail.
const std::string service = "http://127.0.0.1:9/xml.aspx?";

class BingClientTest : public HomeTest {
protected:
    void SetUp() override
    {
        // Runs before each test; the expected URLs below begin with `service` because this setting
        // holds it.
        platform::UserDefaults::standard().setObjectForKey(platform::Value(service), VKSettingsKeys::BingServiceURL);
    }

    // A twenty-result image page starting at `offset`; for example, page(40) ends the URL with
    // "&Image.Count=20&Image.Offset=40".
    static BingImageRequest page(std::uint32_t offset)
    {
        BingImageRequest request;
        request.setCount(20);
        request.setOffset(offset);
        return request;
    }
};

// An answer as the service writes it: the query, then one picture response holding `results`.
std::string answer(const std::string& results, const std::string& responseAttributes = "Total=\"45\" Offset=\"20\"")
{
    // The default attributes give Total 45 and Offset 20; tests of missing or broken values pass
    // their own attribute text instead.
    return "<?xml version=\"1.0\"?><SearchResponse xmlns=\"x\" xmlns:mms=\"y\" Version=\"2.2\">"
           "<Query SearchTerms=\"red car\"/><mms:Image "
        + responseAttributes + "><mms:Results>" + results + "</mms:Results></mms:Image></SearchResponse>";
}

// Carries every image attribute plus a Thumbnail child; the escaped ampersand in Title must read
// back as a plain "&".
const std::string withThumbnail
    = "<mms:ImageResult Title=\"A &amp; B\" MediaUrl=\"http://127.0.0.1/a.jpg\" Url=\"http://127.0.0.1/page\" "
      "Width=\"1200\" Height=\"900\" FileSize=\"2048\" ContentType=\"image/jpeg\">"
      "<mms:Thumbnail Url=\"http://127.0.0.1/t/a.jpg\" Width=\"60\" Height=\"45\"/></mms:ImageResult>";
// Has no Thumbnail child, so the reader is expected to drop it.
const std::string withoutThumbnail = "<mms:ImageResult Title=\"bare\" MediaUrl=\"http://127.0.0.1/b.jpg\"/>";

// Keeps the parser's verdict apart from the response, because a well-formed document can still
// yield no response.
struct Read {
    std::shared_ptr<BingResponse> response;
    bool wellFormed = false;
};

Read read(const std::string& document)
{
    BingXMLDelegate reader;
    // The parser drives the reader's callbacks and returns false for input that is not well-formed
    // XML.
    bool wellFormed = platform::XMLParser::parse(document, reader);
    return { reader.response(), wellFormed };
}

std::shared_ptr<BingImageResult> picture(const std::shared_ptr<BingResponse>& response, std::size_t index)
{
    // at() throws std::out_of_range when there are too few results; the cast gives null when the
    // result at that index is not an image result.
    return std::dynamic_pointer_cast<BingImageResult>(response->results().at(index));
}

TEST_F(BingClientTest, TheAddressCarriesEveryParameterInOrderWithTheQueryEscapedOnItsOwn)
{
    Bing bing("ABC123");
    EXPECT_EQ(bing.requestUrl("red car", page(0)),
        service
            + "xmltype=attributebased&AppId=ABC123&Query=red%20car&Sources=image&Version=2.2&Market=en-US"
              "&Image.Count=20&Image.Offset=0");

    // Nothing typed can add a parameter, end the query or change the address.
    const std::pair<std::string, std::string> queries[] = {
        { "  ", "%20%20" },
        { "cats&Image.Offset=900", "cats%26Image.Offset%3D900" },
        { "a#b", "a%23b" },
        { "c++", "c%2B%2B" },
        { "caf\xC3\xA9 \xE6\x97\xA5", "caf%C3%A9%20%E6%97%A5" },
        { "50%/?", "50%25%2F%3F" },
    };
    // Each typed query must appear escaped as one piece between "&Query=" and "&Sources=image&",
    // and the URL must still end with the offset; for example, "cats&Image.Offset=900" goes out as
    // "cats%26Image.Offset%3D900".
    for (const auto& [typed, sent] : queries) {
        auto url = bing.requestUrl(typed, page(40));
        EXPECT_NE(url.find("&Query=" + sent + "&Sources=image&"), std::string::npos) << url;
        // "&Image.Offset=40" is 16 characters, so the URL's last 16 must be exactly that
        // parameter.
        EXPECT_EQ(url.substr(url.size() - 16), "&Image.Offset=40") << url;
    }
}

TEST_F(BingClientTest, TheBaseParametersFollowTheirOwnOrderAndAbsentKeysSendNothing)
{
    BingImageRequest request;
    request.setRadius(2.5);
    request.setLanguage("fr");
    request.setLatitude(48.8566);
    request.setAdult("Off");
    request.setFilters("Size:Small");
    // The shared parameters come out as Version, Market, Adult, Latitude, UILanguage, Radius
    // whatever the setter order was. Doubles print with six decimals (48.8566 gives 48.856600, 2.5
    // gives 2.500000), and the colon in the filter becomes %3A.
    EXPECT_EQ(request.requestOptions(),
        "&Version=2.2&Market=en-US&Adult=Off&Latitude=48.856600&UILanguage=fr&Radius=2.500000"
        "&Image.Filters=Size%3ASmall");
    // After removeParentOptions, only the image-specific parameters are left.
    request.removeParentOptions();
    EXPECT_EQ(request.requestOptions(), "&Image.Filters=Size%3ASmall");
}

TEST_F(BingClientTest, OnlyPicturesWithAThumbnailAreKeptWithBothSetsOfAttributes)
{
    // Of three results only the middle one has a thumbnail, so exactly one is kept.
    auto [response, wellFormed] = read(answer(withoutThumbnail + withThumbnail + withoutThumbnail));
    ASSERT_TRUE(wellFormed);
    ASSERT_TRUE(std::dynamic_pointer_cast<BingImageResponse>(response));
    EXPECT_EQ(response->total(), 45u);
    EXPECT_EQ(response->offset(), 20u);
    EXPECT_EQ(response->query(), "red car");
    ASSERT_EQ(response->results().size(), 1u);
    auto kept = picture(response, 0);
    EXPECT_EQ(kept->title(), "A & B");
    EXPECT_EQ(kept->mediaUrl(), "http://127.0.0.1/a.jpg");
    EXPECT_EQ(kept->url(), "http://127.0.0.1/page");
    EXPECT_EQ(kept->contentType(), "image/jpeg");
    EXPECT_EQ(kept->fileSize(), 2048u);
    EXPECT_EQ(kept->width(), 1200u);
    EXPECT_EQ(kept->height(), 900u);
    EXPECT_EQ(kept->thumbnailURL(), "http://127.0.0.1/t/a.jpg");
    // DisplayUrl is absent from the input, so it reads as an empty optional.
    EXPECT_FALSE(kept->displayUrl());
}

TEST_F(BingClientTest, MissingOrBrokenFieldsReadAsNothingOrZero)
{
    // "wide", "-3" and "many" are not valid unsigned numbers and the Offset is missing, so all of
    // them read as 0. A Thumbnail element without a Url still keeps the result at index 0.
    auto [response, wellFormed] = read(
        answer("<mms:ImageResult Width=\"wide\" FileSize=\"-3\"><mms:Thumbnail/></mms:ImageResult>", "Total=\"many\""));
    ASSERT_TRUE(wellFormed && response);
    EXPECT_EQ(response->total(), 0u);
    EXPECT_EQ(response->offset(), 0u);
    auto kept = picture(response, 0);
    EXPECT_FALSE(kept->title());
    EXPECT_FALSE(kept->contentType());
    EXPECT_FALSE(kept->thumbnailURL());
    EXPECT_EQ(kept->width(), 0u);
    EXPECT_EQ(kept->fileSize(), 0u);
}

TEST_F(BingClientTest, DocumentsWithoutOneResponseGiveNothingABundleOrAnError)
{
    // The service's error document: well-formed, no response element.
    auto errorDocument = read("<SearchResponse><Errors><Error Code=\"1002\" Message=\"bad AppId\"/></Errors>"
                              "</SearchResponse>");
    // This document parses as well-formed yet gives a null response, so callers must check both.
    EXPECT_TRUE(errorDocument.wellFormed);
    EXPECT_FALSE(errorDocument.response);

    // Two image elements under one root become a BingBundleResponse in document order, each with
    // its own totals and results; results placed directly inside mms:Image are counted too.
    auto two = read("<r><Query SearchTerms=\"q\"/><mms:Image Total=\"3\">" + withThumbnail
        + "</mms:Image><mms:Image Total=\"7\" Offset=\"20\">" + withThumbnail + withThumbnail + "</mms:Image></r>");
    auto bundle = std::dynamic_pointer_cast<BingBundleResponse>(two.response);
    ASSERT_TRUE(bundle);
    ASSERT_EQ(bundle->responses().size(), 2u);
    EXPECT_EQ(bundle->responses()[0]->total(), 3u);
    EXPECT_EQ(bundle->responses()[0]->results().size(), 1u);
    EXPECT_EQ(bundle->responses()[1]->offset(), 20u);
    EXPECT_EQ(bundle->responses()[1]->results().size(), 2u);

    // The cases are an empty string, non-XML text, an answer cut at 200 characters, an unclosed
    // element and a document declaring an entity. Each must make parse return false and fill in an
    // error with a non-empty description.
    const std::string malformed[] = {
        "",
        "not xml at all",
        answer(withThumbnail).substr(0, 200),
        "<r><mms:Image Total=\"1\"></r>",
        // An entity defined inside the document is never expanded, and an outside one never fetched.
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
    };
    for (const auto& document : malformed) {
        std::optional<platform::XMLParserError> error;
        BingXMLDelegate reader;
        EXPECT_FALSE(platform::XMLParser::parse(document, reader, &error)) << document;
        ASSERT_TRUE(error) << document;
        EXPECT_FALSE(error->description.empty());
    }
}

TEST_F(BingClientTest, AHugeAnswerIsReadInOnePassWithoutLosingResults)
{
    // Builds 5000 copies of the same result to check that none are dropped from a long document.
    std::string results;
    for (int i = 0; i < 5000; ++i)
        results += withThumbnail;
    auto [response, wellFormed] = read(answer(results));
    ASSERT_TRUE(wellFormed && response);
    EXPECT_EQ(response->results().size(), 5000u);
}

TEST_F(BingClientTest, ArchivedResponsesComeBackWholeWithoutThumbnailPictures)
{
    auto [response, wellFormed] = read(answer(withThumbnail + withThumbnail));
    ASSERT_TRUE(response);
    // Gives the first result a 2×2 pixel image before archiving, so the round trip can show that
    // the image is not stored.
    picture(response, 0)
        ->setMThumbnailImage(
            platform::Image(platform::PixelBuffer::allocate(2, 2, platform::PixelFormat::RGBAPremultiplied)));

    // encodeWithCoder output wrapped in a Value goes back through initWithCoder, which must
    // rebuild the concrete response class.
    auto back = BingResponse::initWithCoder(platform::Value(response->encodeWithCoder()));
    ASSERT_TRUE(std::dynamic_pointer_cast<BingImageResponse>(back));
    EXPECT_EQ(back->total(), response->total());
    EXPECT_EQ(back->offset(), response->offset());
    EXPECT_EQ(back->query(), response->query());
    ASSERT_EQ(back->results().size(), 2u);
    auto result = picture(back, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->attrDict(), picture(response, 0)->attrDict());
    EXPECT_EQ(result->mThumbDictionary(), picture(response, 0)->mThumbDictionary());
    // Only the attributes and the thumbnail dictionary come back; the pixel image does not.
    EXPECT_FALSE(result->mThumbnailImage());

    // Input that is not an archive, or one naming an unknown class under "$class", gives null
    // instead of an object.
    EXPECT_FALSE(BingResponse::initWithCoder(platform::Value("not an archive")));
    EXPECT_FALSE(
        BingResult::initWithCoder(platform::Value(platform::Dictionary { { "$class", platform::Value("X") } })));
}

TEST_F(BingClientTest, EachKindOfRequestSendsItsSourceAndItsOwnParametersAfterTheSharedOnes)
{
    BingWebRequest web;
    web.setCount(5);
    web.setFileType("PDF");
    BingNewsRequest news;
    news.setOffset(10);
    news.setSortBy("Date");
    BingVideoRequest video;
    video.setFilters("Duration:Short");
    BingPhonebookRequest phonebook;
    phonebook.setFileType("YP");
    // Holds the request by reference, so the cases must not outlive the requests declared above.
    struct Case {
        const BingRequest& request;
        std::string source;
        std::string own;
    };
    const Case cases[] = {
        { web, "web", "&Web.Count=5&Web.FileType=PDF" },
        { news, "news", "&News.Offset=10&News.SortBy=Date" },
        { video, "video", "&Video.Filters=Duration%3AShort" },
        { phonebook, "phonebook", "&Phonebook.FileType=YP" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(c.request.sourceType(), c.source);
        // Every kind starts with the shared Version and Market, then its own parameters with its
        // source prefix; for example, the web request adds "&Web.Count=5&Web.FileType=PDF".
        EXPECT_EQ(c.request.requestOptions(), "&Version=2.2&Market=en-US" + c.own);
    }

    // A bundle sends the shared parameters once, the sources joined by "+", then each one's own.
    BingBundleRequest bundle;
    // An empty bundle has no source type of its own.
    EXPECT_FALSE(bundle.sourceType());
    // make_shared copy-constructs from the locals, so the bundle holds copies of web and news.
    bundle.addRequest(std::make_shared<BingWebRequest>(web));
    bundle.addRequest(std::make_shared<BingNewsRequest>(news));
    Bing bing("ABC123");
    // The sources are joined as "web+news" in addRequest order, the shared parameters appear once,
    // and then each request's own parameters follow in the same order.
    EXPECT_EQ(bing.requestUrl("q", bundle),
        service
            + "xmltype=attributebased&AppId=ABC123&Query=q&Sources=web+news&Version=2.2&Market=en-US"
              "&Web.Count=5&Web.FileType=PDF&News.Offset=10&News.SortBy=Date");
}

TEST_F(BingClientTest, ResultsOfEveryKindReadTheirAttributesAndComeBackFromTheArchive)
{
    const platform::Dictionary attributes { { "Title", platform::Value("T") }, { "Url", platform::Value("U") },
        { "Snippet", platform::Value("S") }, { "RunTime", platform::Value("90500") },
        { "PhoneNumber", platform::Value("555") }, { "Description", platform::Value("D") } };
    // makeResultOfKind picks the class by name; every kind gets the same dictionary and reads only
    // its own keys from it.
    const auto made = [&](std::string_view kind) { return BingResult::makeResultOfKind(kind, attributes); };
    auto web = std::dynamic_pointer_cast<BingWebResult>(made("BingWebResult"));
    auto news = std::dynamic_pointer_cast<BingNewsResult>(made("BingNewsResult"));
    auto video = std::dynamic_pointer_cast<BingVideoResult>(made("BingVideoResult"));
    auto phonebook = std::dynamic_pointer_cast<BingPhonebookResult>(made("BingPhonebookResult"));
    ASSERT_TRUE(web && news && video && phonebook);
    EXPECT_EQ(web->description(), "D");
    EXPECT_EQ(news->snippet(), "S");
    EXPECT_FALSE(news->source());
    // The RunTime text "90500" reads as the number 90500.
    EXPECT_EQ(video->runTime(), 90500u);
    EXPECT_EQ(phonebook->phoneNumber(), "555");
    // An unknown kind name gives null.
    EXPECT_FALSE(made("BingNothingResult"));

    for (const std::shared_ptr<BingResult> result :
        { std::shared_ptr<BingResult>(web), std::shared_ptr<BingResult>(news), std::shared_ptr<BingResult>(video),
            std::shared_ptr<BingResult>(phonebook) }) {
        auto back = BingResult::initWithCoder(platform::Value(result->encodeWithCoder()));
        ASSERT_TRUE(back);
        const BingResult& readBack = *back;
        const BingResult& written = *result;
        // typeid on the dereferenced objects compares dynamic types, so the archive must restore
        // the exact subclass, not just BingResult.
        EXPECT_TRUE(typeid(readBack) == typeid(written)) << typeid(written).name();
        // The dictionary comes back whole, including keys the kind does not read.
        EXPECT_EQ(back->attrDict(), attributes);
    }
}

// The stand-in search service answers each source with a response element of its own.
class BingServiceTest : public BingClientTest {
protected:
    // Does not call the base SetUp; it points the setting at the started service instead. If the
    // service fails to start, the ASSERT ends the test before any search is made.
    void SetUp() override
    {
        service_ = StandInService::start("bing-standin.py", { "--log", (folder_ / "requests.log").string() });
        ASSERT_TRUE(service_);
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value(service_->address() + "/xml.aspx?"), VKSettingsKeys::BingServiceURL);
    }

    // Returns the whole request log as one string, or an empty one if the file cannot be opened.
    std::string requests() const
    {
        std::ifstream log(folder_ / "requests.log");
        return { std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>() };
    }

    // Declared before service_, so it is destroyed after it: the service stops before its log
    // folder is removed.
    pelmo::test::ScratchFolder folder_;
    std::unique_ptr<StandInService> service_;
};

TEST_F(BingServiceTest, AWaitedSearchAnswersAPageOrABundleOfEverySourceAsked)
{
    Bing bing("ABC123");
    // Asks for offset 20; the service's answer is expected to carry 20 results of a total of 45.
    auto pictures = bing.searchWithRequest("red car", page(20));
    // gtest evaluates the streamed message only on failure, so the description is read only when
    // an error is set.
    ASSERT_FALSE(pictures.error) << pictures.error->description;
    ASSERT_TRUE(std::dynamic_pointer_cast<BingImageResponse>(pictures.response));
    EXPECT_EQ(pictures.response->total(), 45u);
    EXPECT_EQ(pictures.response->offset(), 20u);
    EXPECT_EQ(pictures.response->results().size(), 20u);
    EXPECT_EQ(pictures.response->query(), "red car");

    BingBundleRequest bundle;
    auto web = std::make_shared<BingWebRequest>();
    web->setCount(5);
    auto news = std::make_shared<BingNewsRequest>();
    news->setOffset(40);
    bundle.addRequest(web);
    bundle.addRequest(news);
    // The bundle's responses come back in the order the requests were added: web, then news.
    auto both = bing.searchWithRequest("red car", bundle);
    ASSERT_FALSE(both.error) << both.error->description;
    auto responses = std::dynamic_pointer_cast<BingBundleResponse>(both.response);
    ASSERT_TRUE(responses);
    ASSERT_EQ(responses->responses().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<BingWebResponse>(responses->responses()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<BingNewsResponse>(responses->responses()[1]));
    EXPECT_EQ(responses->responses()[1]->offset(), 40u);
    // Only pictures with a thumbnail are kept as results; the other kinds have none.
    EXPECT_TRUE(responses->responses()[0]->results().empty());
    // The log shows the bundle's parameters as they went over the wire, with both sources in one
    // request.
    EXPECT_NE(
        requests().find("&Sources=web+news&Version=2.2&Market=en-US&Web.Count=5&News.Offset=40"), std::string::npos)
        << requests();
}

TEST_F(BingServiceTest, AWaitedSearchThatCannotConnectSaysWhy)
{
    // Puts back the fixed prefix from the top of the file; the search must then return no response
    // and an error with a description.
    platform::UserDefaults::standard().setObjectForKey(
        platform::Value(std::string("http://127.0.0.1:9/xml.aspx?")), VKSettingsKeys::BingServiceURL);
    Bing bing("ABC123");
    auto answer = bing.searchWithRequest("red car", page(0));
    EXPECT_FALSE(answer.response);
    ASSERT_TRUE(answer.error);
    EXPECT_FALSE(answer.error->description.empty());
}

}
