/*
 * Checks form posts against a local test server: plain fields, the string encoding and its
 * charset, multipart bodies with data and files, boundary placement, cancelling while the body
 * file is being written, and a missing file. Each test builds a request with form(), sends it with
 * post(), and reads back either the server's JSON view of the parsed form ("/form") or the raw
 * body ("/raw"). post() waits on an Ends delegate, so it only returns once the request has
 * finished or failed. One server serves the whole suite, and bodyFileSize() looks into the
 * temporary-file folder to see how far a body has been written.
 */
#include "RequestTestServer.h"

#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQFormDataRequest.h"
#include "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest/KLQTemporaryFile.h"
#include "Platform/Foundation/StringEncoding.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"
#include "Support/ThreadCount.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace pelmo::test;

namespace {

// Records how a request ended. count rises on either outcome and failed only on failure, so a
// request that is reported once and as a failure leaves both at 1.
class Ends : public KLQHTTPRequestDelegate {
public:
    void requestFinished(const std::shared_ptr<KLQHTTPRequest>&) override { ++count; }
    void requestFailed(const std::shared_ptr<KLQHTTPRequest>&) override
    {
        ++count;
        ++failed;
    }
    std::atomic<int> count = 0;
    std::atomic<int> failed = 0;
};

// The size of the first body file a request is writing, if there is one.
std::optional<std::uintmax_t> bodyFileSize()
{
    // Errors go into error_code instead of throwing, so a missing folder ends the loop and returns
    // nullopt.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(KLQTemporaryFile::folder(), error)) {
        // A file whose size cannot be read, for instance one deleted mid-scan, is skipped in
        // favour of the next entry.
        auto size = entry.file_size(error);
        if (!error)
            return size;
    }
    return std::nullopt;
}

class KLQFormDataRequestTest : public ::testing::Test {
protected:
    // The server is created once for all tests; its raw pointer is deleted and nulled in
    // TearDownTestSuite.
    static void SetUpTestSuite() { server_ = new RequestTestServer(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    // Posts the form and answers what the server made of it (its own parser's view, as JSON).
    std::string post(const std::shared_ptr<KLQFormDataRequest>& request)
    {
        auto ends = std::make_shared<Ends>();
        request->setDelegate(ends);
        request->start();
        // The EXPECTs record failures without returning early, so the response data is handed back
        // even when the wait times out or the status is not 200.
        EXPECT_TRUE(runMainUntil([&] { return ends->count > 0; }, 30));
        EXPECT_FALSE(request->error());
        EXPECT_EQ(request->responseStatusCode(), 200) << request->responseData();
        return request->responseData();
    }
    std::shared_ptr<KLQFormDataRequest> form(const std::string& path)
    {
        EXPECT_TRUE(server_->running());
        return KLQFormDataRequest::requestWithURL(server_->url(path));
    }

    TestHome home_;
    static RequestTestServer* server_;
};

RequestTestServer* KLQFormDataRequestTest::server_ = nullptr;

TEST_F(KLQFormDataRequestTest, TextFieldsAreURLEncodedAndReadBackByTheServer)
{
    // Each field set is sent both plain and with a compressed body, and the server must read the
    // same values both times.
    for (bool compressed : { false, true }) {
        SCOPED_TRACE(compressed);
        auto request = form("/form");
        request->setPostValueForKey("a&b=c d+e%", "message");
        request->setPostValueForKey("ü/?#[]@!$'()*,;<>{}|\\^~\"`", "key");
        request->setShouldCompressRequestBody(compressed);
        auto answer = post(request);
        EXPECT_NE(answer.find(R"("message": "a&b=c d+e%")"), std::string::npos) << answer;
        EXPECT_NE(answer.find(R"("key": "ü/?#[]@!$'()*,;<>{}|\\^~\"`")"), std::string::npos) << answer;
        EXPECT_EQ(request->requestHeader("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        // Joining the fields must leave no trailing separator after the last pair.
        EXPECT_NE(request->postBody().back(), '&');
    }
}

TEST_F(KLQFormDataRequestTest, FieldsGoInTheRequestsStringEncoding)
{
    struct Case {
        std::uint32_t encoding;
        std::string charset;
        bool multipart;
        std::string seen;
    };
    // ASCII cannot hold the accent: the value goes empty rather than in another encoding.
    const Case cases[] = {
        { platform::StringEncoding::ISOLatin1, "iso-8859-1", false, R"("name": "café")" },
        { platform::StringEncoding::ISOLatin1, "iso-8859-1", true, R"("name": "café")" },
        { 12, "windows-1252", false, R"("name": "café")" },
        { platform::StringEncoding::ASCII, "us-ascii", false, R"("name": "")" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.charset + (test.multipart ? " multipart" : ""));
        auto request = form("/form");
        request->setStringEncoding(test.encoding);
        request->setPostValueForKey("café", "name");
        if (test.multipart)
            request->setPostFormat(KLQFormDataRequest::multipartFormDataPostFormat);
        auto answer = post(request);
        EXPECT_NE(answer.find(test.seen), std::string::npos) << answer;
        EXPECT_NE(
            request->requestHeader("Content-Type").value_or("").find("charset=" + test.charset), std::string::npos);
    }
}

TEST_F(KLQFormDataRequestTest, FilesMakeAMultipartPostThatTheServerTakesApart)
{
    auto onDisk = home_.documents() / "notes.txt";
    std::ofstream(onDisk, std::ios::binary) << std::string(300000, 'n');
    auto request = form("/form");
    // Quotes and a CRLF followed by header text must come back as the value itself, not as a new
    // header in the part.
    request->setPostValueForKey("hello \"there\"\r\nContent-Type: forged", "message");
    // A value holding the old fixed boundary cannot end its part early.
    request->setPostValueForKey("--0xKhTmLbOuNdArY--\r\n", "key");
    // The length is given explicitly so all 8 bytes are sent, matching the "size": 8 the server
    // reports.
    request->setDataWithFileNameAndContentTypeForKey(
        std::string("\xff\xd8\xff\xe0jpeg", 8), "photo.jpg", "image/jpeg", "media");
    // No content type is given for the file, so the server sees application/octet-stream; the file
    // is 300000 bytes.
    ASSERT_TRUE(request->setFileForKey(onDisk, "notes"));
    auto answer = post(request);
    EXPECT_NE(answer.find(R"("message": "hello \"there\"\r\nContent-Type: forged")"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"("key": "--0xKhTmLbOuNdArY--\r\n")"), std::string::npos) << answer;
    EXPECT_NE(
        answer.find(R"("media": {"filename": "photo.jpg", "content_type": "image/jpeg", "size": 8)"), std::string::npos)
        << answer;
    EXPECT_NE(
        answer.find(R"("notes": {"filename": "notes.txt", "content_type": "application/octet-stream", "size": 300000)"),
        std::string::npos)
        << answer;
    EXPECT_EQ(request->postFormat(), KLQFormDataRequest::multipartFormDataPostFormat);
    // The body was written to a private temporary file and is gone with the request's end.
    EXPECT_TRUE(std::filesystem::is_empty(KLQTemporaryFile::folder()));
}

TEST_F(KLQFormDataRequestTest, MultipartBodyHasItsBoundariesWhereTheyBelong)
{
    auto request = form("/raw");
    request->setPostValueForKey("hi", "message");
    request->setPostValueForKey("k", "key");
    request->setDataWithFileNameAndContentTypeForKey("JPEG", "a.jpg", "image/jpeg", "media");
    auto body = post(request);
    // The boundary is read only after posting, and the second request below must get a different
    // one.
    const auto& boundary = request->boundary();
    ASSERT_FALSE(boundary.empty());
    EXPECT_EQ(request->requestHeader("Content-Type"), "multipart/form-data; charset=utf-8; boundary=" + boundary);
    EXPECT_TRUE(body.starts_with("--" + boundary + "\r\n")) << body;
    EXPECT_TRUE(body.ends_with("\r\n--" + boundary + "--\r\n")) << body;
    EXPECT_NE(body.find("Content-Type: image/jpeg; charset=utf-8\r\n\r\nJPEG"), std::string::npos) << body;
    // With three parts there are two separators between parts: the first part starts with
    // "--boundary" and no CRLF before it, and the last is closed by the "--" ending.
    std::size_t separators = 0;
    for (auto at = body.find("\r\n--" + boundary + "\r\n"); at != std::string::npos;
         at = body.find("\r\n--" + boundary + "\r\n", at + 1))
        ++separators;
    EXPECT_EQ(separators, 2u);

    auto another = form("/raw");
    another->setDataForKey("x", "file");
    post(another);
    EXPECT_NE(another->boundary(), boundary);
}

TEST_F(KLQFormDataRequestTest, CancelWhileTheBodyIsWrittenLeavesNoBodyAndIsToldOnce)
{
    // The upload goes to a listener that never answers: only the cancel ends it.
    constexpr std::uintmax_t photoSize = 8 << 20;
    constexpr int cancelPoints = 10;
    auto photo = home_.documents() / "photo.jpg";
    std::ofstream(photo, std::ios::binary) << std::string(photoSize, 'p');
    const auto url = "http://127.0.0.1:" + std::to_string(server_->stallPort()) + "/1/upload.xml";
    // 30 attempts try each of the 10 cancel points three times.
    for (int attempt = 0; attempt < 3 * cancelPoints; ++attempt) {
        SCOPED_TRACE(attempt);
        auto request = KLQFormDataRequest::requestWithURL(url);
        request->setPostValueForKey("token secret", "oauth_secret");
        ASSERT_TRUE(request->setFileForKey(photo, "media"));
        auto ends = std::make_shared<Ends>();
        request->setDelegate(ends);
        request->start();
        // At once, as the body file appears, or once it holds a tenth, two tenths, ... of the photo.
        auto point = attempt % cancelPoints;
        // Point 0 cancels at once. Point 1 waits only for the file to exist, since the bound is 0.
        // Point 3 waits for 8388608 * 2 / 10, which is 1677721 bytes after integer division.
        if (point > 0) {
            EXPECT_TRUE(runMainUntil(
                [&] {
                    auto size = bodyFileSize();
                    return size && *size >= photoSize * (point - 1) / cancelPoints;
                },
                60));
        }
        request->cancel();
        // Cancel alone is not enough: the checks wait until no KLQHTTPRequest thread remains, then
        // expect the body file gone and exactly one failure callback carrying the cancel code.
        EXPECT_TRUE(runMainUntil([] { return pelmo::test::threadsNamed("KLQHTTPRequest") == 0; }, 60));
        EXPECT_FALSE(bodyFileSize());
        EXPECT_EQ(ends->count, 1);
        EXPECT_EQ(ends->failed, 1);
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code, KLQHTTPRequestError::RequestCancelledErrorType);
    }
}

TEST_F(KLQFormDataRequestTest, AMissingFileFailsTheRequestAtOnce)
{
    // A separate TestHome gives paths that surely do not exist. The second path is the documents
    // folder, a directory, which must also be refused as not a file.
    TestHome home;
    for (const auto& path : { home.root() / "absent.jpg", home.documents() }) {
        auto request = form("/form");
        // The failure is recorded on the request at once, with the path in its message, before any
        // start().
        EXPECT_FALSE(request->setFileForKey(path, "media"));
        ASSERT_TRUE(request->error());
        EXPECT_EQ(request->error()->code, KLQHTTPRequestError::InternalErrorWhileBuildingRequestType);
        EXPECT_EQ(request->error()->localizedDescription, "No file exists at " + path.string());
    }
}

}
