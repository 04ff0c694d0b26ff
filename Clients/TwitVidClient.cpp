/*
 * Sends the video service's two requests, a sign-in by echoed credentials and a multipart upload,
 * and hands each answer to a delegate. TwitVidClient builds the URLRequest, starts a
 * TwitVidConnection and returns it to the caller as the TwitVidRequest to stop. The upload's body
 * is a MultipartBody that serves the form head from memory, then the video file in chunks, then
 * the closing boundary. The connection gathers the answer and, when the status is 2xx, parses it
 * with TwitVidAnswer, stores any token on the client and then tells the delegate. After stop() or
 * once the delegate is gone, no further callback reaches it.
 */
#include "Clients/TwitVidClient.h"

#include "Clients/TwitVidAnswer.h"
#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"

#include <cstdio>
#include <fstream>

namespace {

// Given to both requests as their timeoutInterval.
constexpr double requestTimeout = 60;
// An answer is a few hundred bytes; anything far larger is not one.
constexpr std::size_t maximumAnswerBytes = 64 * 1024;

// The multipart form: its head in memory, the video read from its file, then the closing line.
class MultipartBody : public platform::HTTPBodySource {
public:
    // The file opens here, and uploadAndPost checks isOpen() before sending: read() on an unopened
    // file yields no bytes, so the body would carry only the head and tail.
    MultipartBody(std::string head, std::filesystem::path file, std::string tail)
        : head_(std::move(head))
        , path_(std::move(file))
        , tail_(std::move(tail))
        , file_(path_, std::ios::binary)
    {
    }
    bool isOpen() const { return file_.is_open(); }

    // Serves the head, then the file, then the tail. offset_ counts only head and tail bytes, so
    // the tail's position is offset_ minus the head's size. Once the tail is spent, each call
    // returns 0.
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override
    {
        if (offset_ < head_.size())
            return copy(head_, buffer, capacity);
        if (!fileDone_) {
            // A short last chunk sets eof and fail but not bad, so its bytes are still returned;
            // the next call reads 0 and moves on to the tail.
            file_.read(buffer, static_cast<std::streamsize>(capacity));
            if (file_.bad())
                return std::nullopt;
            const auto count = static_cast<std::size_t>(file_.gcount());
            if (count > 0)
                return count;
            fileDone_ = true;
        }
        return copy(tail_, buffer, capacity, head_.size());
    }
    // Starts the body over. clear() drops the eof and fail flags the last read left; without it
    // seekg would not move and the file would read as empty.
    bool rewind() override
    {
        offset_ = 0;
        fileDone_ = false;
        file_.clear();
        file_.seekg(0);
        return file_.good();
    }

private:
    // Copies from part starting at offset_ - start. Example: a 100-byte head read with capacity 64
    // gives 64, then 36, and the next call reaches the file. A position past the part's end yields
    // 0.
    std::size_t copy(const std::string& part, char* buffer, std::size_t capacity, std::size_t start = 0)
    {
        const std::size_t at = offset_ - start;
        const std::size_t count = std::min(capacity, part.size() - std::min(at, part.size()));
        part.copy(buffer, count, at);
        offset_ += count;
        return count;
    }

    std::string head_;
    std::filesystem::path path_;
    std::string tail_;
    std::ifstream file_;
    std::size_t offset_ = 0;
    bool fileDone_ = false;
};

// One text field of the form: the boundary line, the header, a blank line, the value and a CRLF.
std::string formField(const std::string& boundary, const std::string& name, const std::string& value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

}

// One request's connection and its answer as it comes.
class TwitVidConnection : public TwitVidRequest,
                          public platform::URLConnectionDelegate,
                          public std::enable_shared_from_this<TwitVidConnection> {
public:
    // Holds the client and the delegate weakly, so a pending request keeps neither alive.
    TwitVidConnection(std::weak_ptr<TwitVidClient> client, std::weak_ptr<TwitVidClientDelegate> delegate)
        : client_(std::move(client))
        , delegate_(std::move(delegate))
    {
    }
    // The connection must already be owned by a shared_ptr, since shared_from_this() hands the
    // URLConnection this object as its delegate.
    void start(platform::URLRequest request)
    {
        connection_ = platform::URLConnection::create(std::move(request), shared_from_this());
        connection_->start();
    }
    // No delegate callback comes after this, because liveDelegate() answers null once stopped_ is
    // set.
    void stop() override
    {
        stopped_ = true;
        if (connection_)
            connection_->cancel();
    }

private:
    // expected_ is 0 when the response gives no length, and it is passed on as the receive total.
    void connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response) override
    {
        status_ = response.statusCode;
        expected_ = response.expectedContentLength.value_or(0);
    }
    void connectionDidReceiveData(platform::URLConnection&, std::string_view data) override
    {
        if (body_.size() + data.size() > maximumAnswerBytes) {
            // No answer of the service's is this long: an endless one would be read for ever.
            auto keep = shared_from_this();
            connection_->cancel();
            auto error = platform::URLError::withCode(platform::URLError::dataLengthExceedsMaximum);
            if (auto delegate = liveDelegate())
                delegate->twitVidRequestDidFail(*this, { "URLError", error.code, error.description });
            return;
        }
        body_.append(data);
        received_ += data.size();
        if (auto delegate = liveDelegate())
            delegate->twitVidRequestDidReceiveBytes(*this, received_, expected_);
    }
    void connectionDidSendBodyData(
        platform::URLConnection&, std::uint64_t, std::uint64_t sent, std::uint64_t total) override
    {
        if (auto delegate = liveDelegate())
            delegate->twitVidRequestDidSendBytes(*this, sent, total);
    }
    // With no live delegate nothing happens, and the token is not kept either. Otherwise the token
    // is stored on the client before the delegate hears the answer, so a delegate that checks
    // hasValidToken() or starts an upload in its callback already sees it.
    void connectionDidFinishLoading(platform::URLConnection&) override
    {
        auto delegate = liveDelegate();
        if (!delegate)
            return;
        auto keep = shared_from_this();
        // Any status outside 200 to 299 fails with domain "HTTP" and the status as its code, and
        // the body is never parsed.
        if (status_ < 200 || status_ > 299) {
            delegate->twitVidRequestDidFail(*this, { "HTTP", status_, "The video service refused the request." });
            return;
        }
        auto answer = TwitVidAnswer::parse(body_);
        if (!answer) {
            delegate->twitVidRequestDidFail(*this,
                { "URLError", platform::URLError::badServerResponse, "The video service's answer was unreadable." });
            return;
        }
        if (auto client = client_.lock())
            client->keepToken(*answer);
        delegate->twitVidRequestDidAnswer(*this, *answer);
    }
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error) override
    {
        auto keep = shared_from_this();
        if (auto delegate = liveDelegate())
            delegate->twitVidRequestDidFail(*this, { "URLError", error.code, error.description });
    }
    std::shared_ptr<TwitVidClientDelegate> liveDelegate() const { return stopped_ ? nullptr : delegate_.lock(); }

    std::weak_ptr<TwitVidClient> client_;
    std::weak_ptr<TwitVidClientDelegate> delegate_;
    std::shared_ptr<platform::URLConnection> connection_;
    std::string body_;
    int status_ = 0;
    std::uint64_t expected_ = 0;
    std::uint64_t received_ = 0;
    bool stopped_ = false;
};

// The constructor is private, so make_shared cannot reach it. The client must live in a shared_ptr
// because requests take weak_from_this().
std::shared_ptr<TwitVidClient> TwitVidClient::create(std::string baseURL, std::weak_ptr<TwitVidClientDelegate> delegate)
{
    return std::shared_ptr<TwitVidClient>(new TwitVidClient(std::move(baseURL), std::move(delegate)));
}

TwitVidClient::TwitVidClient(std::string baseURL, std::weak_ptr<TwitVidClientDelegate> delegate)
    : baseURL_(std::move(baseURL))
    , delegate_(std::move(delegate))
{
}

// Only a non-empty string token replaces the stored one; an answer without one leaves it as it
// was.
void TwitVidClient::keepToken(const platform::Dictionary& answer)
{
    if (const auto* token = answer.find("token"); token && token->string() && !token->string()->empty())
        token_ = *token->string();
}

// Returns null when the base URL and path do not parse; otherwise returns the started request, for
// the caller to stop().
std::shared_ptr<TwitVidRequest> TwitVidClient::authenticate(
    const std::string& echoAuthorization, const std::string& providerURL)
{
    auto url = platform::URL::parse(baseURL_ + "/authenticate");
    if (!url)
        return nullptr;
    platform::URLRequest request(*url);
    request.method = "POST";
    request.timeoutInterval = requestTimeout;
    request.shouldHandleCookies = false;
    request.headerFields = { { "X-Auth-Service-Provider", providerURL },
        { "X-Verify-Credentials-Authorization", echoAuthorization } };
    auto connection = std::make_shared<TwitVidConnection>(weak_from_this(), delegate_);
    connection->start(std::move(request));
    return connection;
}

// Returns null when the URL does not parse, the file's size cannot be read or the file cannot be
// opened.
std::shared_ptr<TwitVidRequest> TwitVidClient::uploadAndPost(
    const std::filesystem::path& video, const std::string& message, const Fields& fields, bool realTimePosting)
{
    auto url = platform::URL::parse(baseURL_ + "/uploadAndPost");
    std::error_code sizeError;
    const auto fileSize = std::filesystem::file_size(video, sizeError);
    if (!url || sizeError)
        return nullptr;
    // A random boundary, so it is unlikely to occur inside the video's bytes.
    const std::string boundary = "pelmo-" + platform::SecureRandom::uuidString();
    // The token goes first and is sent even when empty, as it is before authenticate has answered.
    std::string head = formField(boundary, "token", token_) + formField(boundary, "message", message);
    for (const auto& [name, value] : fields)
        head += formField(boundary, name, value);
    head += formField(boundary, "realtime", realTimePosting ? "1" : "0");
    head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"media\"; filename=\""
        + video.filename().string() + "\"\r\nContent-Type: video/quicktime\r\n\r\n";
    // The leading CRLF ends the file part; the boundary followed by "--" closes the form.
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    auto body = std::make_shared<MultipartBody>(head, video, tail);
    if (!body->isOpen())
        return nullptr;
    platform::URLRequest request(*url);
    request.method = "POST";
    request.timeoutInterval = requestTimeout;
    request.shouldHandleCookies = false;
    request.headerFields = { { "Content-Type", "multipart/form-data; boundary=" + boundary } };
    request.bodySource = body;
    // The declared length must equal what MultipartBody will serve. With a 300-byte head, a
    // 1,000,000-byte file and a 40-byte tail, it is 1,000,340.
    request.bodySourceLength = head.size() + fileSize + tail.size();
    auto connection = std::make_shared<TwitVidConnection>(weak_from_this(), delegate_);
    connection->start(std::move(request));
    return connection;
}
