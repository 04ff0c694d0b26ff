/*
 * Prepares, signs, sends and parses one call to the service. The call and post methods fill in the
 * address and parameters, then hand the request to the session through send. When connect runs, it
 * signs the request and either starts a connection with a multipart body held in memory or, for a
 * file upload, builds the body's head on a detached thread and then streams the file. The answer
 * is gathered in responseText_, parsed as XML and given to the delegate. finished tells the
 * session once, guarded by ended_. mIsUploadCancelled_ is shared with the head thread and silences
 * the delegate after a cancel.
 */
#include "Classes/Share/FBRequest.h"

#include "Classes/Share/NXStream.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLRequest.h"
#include "Platform/Foundation/URLResponse.h"

#include <algorithm>
#include <cctype>

namespace {

// Video uploads go to the session's video URL; every other method goes to the REST URL.
constexpr std::string_view videoUploadMethod = "facebook.video.upload";
// The platform's code for a file that is not there or cannot be read.
constexpr int fileDoesNotExist = -1100;

// Case is ignored, so "Api_key" and "api_key" compare equal, and stable_sort then keeps them in
// their original order.
bool lessWithoutCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
}

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

}

std::shared_ptr<FBRequest> FBRequest::requestWithSession(
    std::shared_ptr<FBSession> session, std::weak_ptr<FBRequestDelegate> delegate)
{
    return std::make_shared<FBRequest>(std::move(session), std::move(delegate));
}

std::shared_ptr<FBRequest> FBRequest::requestWithDelegate(std::weak_ptr<FBRequestDelegate> delegate)
{
    return requestWithSession(FBSession::session(), std::move(delegate));
}

FBRequest::FBRequest(std::shared_ptr<FBSession> session, std::weak_ptr<FBRequestDelegate> delegate)
    : session_(std::move(session))
    , delegate_(std::move(delegate))
{
}

FBRequest::~FBRequest()
{
    if (connection_)
        connection_->cancel();
    // A request dropped while it ran gives its place up all the same.
    finished();
}

std::shared_ptr<FBRequestDelegate> FBRequest::liveDelegate() const
{
    // After a cancel, liveDelegate always gives null. cancel itself reads delegate_ directly so it
    // can report the cancel once.
    return mIsUploadCancelled() ? nullptr : delegate_.lock();
}

// Preparing.

void FBRequest::callParamsDataParam(
    const std::string& method, FormParameters params, std::optional<platform::Image> dataParam)
{
    url_ = method == videoUploadMethod ? session_->videoURL() : session_->restURL();
    method_ = method;
    params_ = std::move(params);
    dataParam_ = std::move(dataParam);
    setParameter(params_, "method", method_);
    setParameter(params_, "api_key", session_->apiKey());
    setParameter(params_, "v", "1.0");
    setParameter(params_, "format", "XML");
    // Cleared here only, before any head thread exists, so a cancel that comes later holds.
    mIsUploadCancelled_.store(false, std::memory_order_release);
    // Auth methods carry no session key and are signed with the API secret. Other calls carry
    // session_key, plus "ss" = 1 when there is a session secret, and that same secret then signs
    // them in secretForSignature.
    if (!isAuthMethod()) {
        setParameter(params_, "session_key", session_->sessionKey());
        if (!session_->sessionSecret().empty())
            setParameter(params_, "ss", "1");
    }
    // "call_id" and "sig" are added when the call starts; neither can hold the boundary, which is
    // longer than both.
    boundary_ = makeBoundary();
    // queued_ makes finished report to the session only for requests that were actually sent.
    queued_ = true;
    session_->send(shared_from_this());
}

void FBRequest::callParams(const std::string& method, FormParameters params)
{
    callParamsDataParam(method, std::move(params), std::nullopt);
}

void FBRequest::postParams(const std::string& url, FormParameters params)
{
    url_ = url;
    // An empty method_ marks a plain request: its parameters go in the query, and it gets no
    // signature and no multipart body.
    method_.clear();
    params_ = std::move(params);
    queued_ = true;
    session_->send(shared_from_this());
}

bool FBRequest::carriesCallId() const
{
    return !method_.empty() && !isAuthMethod();
}

// The id is taken as the session starts the call, which it does for one such call at a time, so
// the ids grow in the order the service receives them.
void FBRequest::sign()
{
    if (carriesCallId())
        setParameter(params_, "call_id", session_->nextCallId());
    // The signature covers every parameter except "sig", including the call_id just set.
    setParameter(params_, "sig", generateSig(params_, secretForSignature()));
}

bool FBRequest::isAuthMethod() const
{
    return method_ == "facebook.auth.getSession" || method_ == "facebook.auth.createToken";
}

std::string FBRequest::secretForSignature() const
{
    if (isAuthMethod() || session_->sessionSecret().empty())
        return session_->apiSecret();
    return session_->sessionSecret();
}

std::string FBRequest::generateSig(const FormParameters& params, const std::string& secret)
{
    // Pointers are sorted to avoid copying the pairs. Leaving "sig" out means an earlier signature
    // never feeds into a new one.
    std::vector<const std::pair<std::string, std::string>*> sorted;
    for (const auto& pair : params) {
        if (pair.first != "sig")
            sorted.push_back(&pair);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return lessWithoutCase(a->first, b->first); });
    std::string joined;
    for (auto pair : sorted)
        joined += pair->first + "=" + pair->second;
    joined += secret;
    return platform::Digest::hex(platform::Digest::md5(joined));
}

// A fresh random boundary for each request, tried again in the unlikely case that a part held in
// memory contains it.
std::string FBRequest::makeBoundary() const
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::uint8_t> png;
    if (dataParam_)
        png = dataParam_->pngData();
    const std::string_view pngBytes(reinterpret_cast<const char*>(png.data()), png.size());
    for (;;) {
        const auto random = platform::SecureRandom::bytes(boundaryLength);
        std::string boundary;
        for (auto byte : random)
            boundary.push_back(alphabet[static_cast<std::uint8_t>(byte) % (sizeof alphabet - 1)]);
        // The boundary must appear nowhere in the PNG bytes or in any parameter name or value.
        bool absent = pngBytes.find(boundary) == std::string_view::npos;
        for (const auto& [name, value] : params_)
            absent = absent && value.find(boundary) == std::string::npos && name.find(boundary) == std::string::npos;
        if (absent)
            return boundary;
    }
}

std::string FBRequest::closingLine() const
{
    return "\r\n--" + boundary_ + "\r\n";
}

std::string FBRequest::generatePostBody() const
{
    // Each part is a header, a blank line and the value, followed by CRLF, "--", the boundary and
    // CRLF, which also opens the next part.
    std::string body = "--" + boundary_ + "\r\n";
    for (const auto& [name, value] : params_) {
        body += "Content-Disposition: form-data; name=" + inQuotes(name) + "\r\n\r\n";
        body += value;
        body += closingLine();
    }
    if (dataParam_) {
        body += "Content-Disposition: form-data; filename=" + inQuotes("photo") + "\r\n";
        body += "Content-Type: image/png\r\n\r\n";
        const auto png = dataParam_->pngData();
        body.append(reinterpret_cast<const char*>(png.data()), png.size());
        body += closingLine();
    }
    // For a file upload, only the headers of the file part are written here. The file's bytes and
    // the closing line follow from the stream built in uploadVideo.
    if (!mFilePath_.empty()) {
        body += "Content-Disposition: form-data; filename=" + inQuotes("somefilename.wmv") + "\r\n";
        body += "Content-Type: video/wmv\r\n\r\n";
    }
    return body;
}

// Sending.

platform::URLRequest FBRequest::urlRequest() const
{
    // A plain request puts its parameters in the query, while a method call sends them in the
    // body.
    const std::string address = method_.empty() ? addressWithQuery(url_, params_) : url_;
    auto url = platform::URL::parse(address);
    // An address that does not parse falls back to a fixed address. connect checks the address
    // before it gets here.
    platform::URLRequest request(url ? *url : *platform::URL::parse("https://invalid.invalid/"));
    request.timeoutInterval = timeoutInterval;
    request.headerFields.emplace_back("User-Agent", "FacebookConnect");
    if (!method_.empty()) {
        request.method = "POST";
        request.headerFields.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary_);
    }
    return request;
}

void FBRequest::connect()
{
    // Cancelled while the start was on its way to this thread.
    if (ended_)
        return;
    // Signing happens at connect rather than when the call is prepared, so call_id follows the
    // order in which the session starts calls.
    if (!method_.empty())
        sign();
    if (auto delegate = liveDelegate())
        delegate->requestLoading(*this);
    if (!platform::URL::parse(method_.empty() ? addressWithQuery(url_, params_) : url_)) {
        failWithError(FBError::transport(platform::URLError::badURL, "The service's address is not valid."));
        return;
    }
    auto request = urlRequest();
    // For file uploads, the head is built on another thread and the file is streamed after it.
    if (!method_.empty() && !mFilePath_.empty()) {
        buildHeadInBackground(std::move(request));
        return;
    }
    if (!method_.empty())
        request.body = generatePostBody();
    start(std::move(request));
}

void FBRequest::buildHeadInBackground(platform::URLRequest request)
{
    // The worker holds a strong `self` only while it builds the head and drops it before posting
    // back, so the hop back to the origin run loop holds only a weak pointer.
    std::weak_ptr<FBRequest> weak = shared_from_this();
    auto origin = platform::RunLoop::current().handle();
    auto self = shared_from_this();
    bool started = platform::Thread::detach([self, weak, origin, request = std::move(request)]() mutable {
        std::string head = self->generatePostBody();
        // The cancel flag is read atomically, because cancel stores it from the request's own
        // thread.
        const bool cancelled = self->mIsUploadCancelled();
        self.reset();
        if (cancelled)
            return;
        origin->post([weak, request = std::move(request), head = std::move(head)]() mutable {
            // If the request has been dropped in the meantime, nothing is uploaded.
            if (auto request_ = weak.lock())
                request_->uploadVideo(std::move(request), std::move(head));
        });
    });
    // If the thread cannot start, the request fails at once.
    if (!started)
        failWithError(FBError::transport(platform::URLError::resourceUnavailable, "The upload could not be started."));
}

void FBRequest::uploadVideo(platform::URLRequest request, std::string head)
{
    // A cancel that arrives during the hop back stops the upload here.
    if (mIsUploadCancelled())
        return;
    mInputStream_.reset();
    // The stream reports to the request's delegate only if that delegate is also an
    // NXStreamDelegate; otherwise it gets null.
    auto streamDelegate = std::dynamic_pointer_cast<NXStreamDelegate>(delegate_.lock());
    auto stream = NXStream::initWithFilePathBodyDelegate(mFilePath_, std::move(head), closingLine(), streamDelegate);
    // Clearing the path keeps a later generatePostBody from writing the file headers again.
    mFilePath_.clear();
    if (!stream) {
        failWithError(FBError::transport(fileDoesNotExist, "The movie file cannot be read."));
        return;
    }
    mInputStream_ = stream;
    request.bodySource = stream;
    request.bodySourceLength = stream->length();
    start(std::move(request));
}

void FBRequest::start(platform::URLRequest request)
{
    responseText_.clear();
    connection_ = platform::URLConnection::create(std::move(request), weak_from_this());
    connection_->start();
}

void FBRequest::cancel()
{
    if (connection_) {
        connection_->cancel();
        connection_.reset();
    }
    // The delegate is told only on the first cancel, because the flag is set after this check.
    if (auto delegate = delegate_.lock(); delegate && !mIsUploadCancelled())
        delegate->requestWasCancelled(*this);
    mInputStream_.reset();
    mIsUploadCancelled_.store(true, std::memory_order_release);
    // finished reports to the session at most once, so a cancel after the end changes nothing
    // there.
    finished();
}

std::string FBRequest::description() const
{
    return "<FBRequest " + (method_.empty() ? url_ : method_) + ">";
}

// Answers.

std::variant<XMLNode, FBError> FBRequest::parseXMLResponse(std::string_view answer, const std::string& host)
{
    std::string why;
    auto root = XMLNode::parse(answer, &why);
    if (!root)
        return FBError::transport(platform::URLError::badServerResponse, why);
    // Any root element other than error_response is taken as the result.
    if (root->localName() != "error_response")
        return std::move(*root);
    // The error code becomes 0 when it is missing or not a number.
    return FBError { host, std::atoi(root->valueForKeyPath("error_code").value_or("0").c_str()),
        root->valueForKeyPath("error_msg").value_or(""), root->valueForKeyPath("request_args").value_or("") };
}

void FBRequest::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response)
{
    responseText_.clear();
    if (auto delegate = liveDelegate())
        delegate->requestDidReceiveResponse(*this, response);
}

void FBRequest::connectionDidReceiveData(platform::URLConnection& connection, std::string_view data)
{
    // An answer larger than maximumAnswerBytes cancels the connection and fails the request before
    // the extra data is kept.
    if (responseText_.size() + data.size() > maximumAnswerBytes) {
        connection.cancel();
        connection_.reset();
        failWithError(FBError::transport(platform::URLError::badServerResponse, "The service's answer is too large."));
        return;
    }
    responseText_.append(data);
}

void FBRequest::connectionDidFinishLoading(platform::URLConnection&)
{
    // `keep` holds the request alive through the delegate call, which may drop the last reference
    // to it.
    auto keep = shared_from_this();
    connection_.reset();
    mInputStream_.reset();
    auto url = platform::URL::parse(url_);
    // The host of the request's address is passed so a service error can name where it came from.
    auto result = parseXMLResponse(responseText_, url ? url->host() : "");
    responseText_.clear();
    if (auto* error = std::get_if<FBError>(&result)) {
        failWithError(*error);
        return;
    }
    auto& root = std::get<XMLNode>(result);
    // The session is told the request ended before the delegate hears the result.
    finished();
    if (auto delegate = liveDelegate())
        delegate->requestDidLoad(*this, root);
}

void FBRequest::connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error)
{
    connection_.reset();
    mInputStream_.reset();
    failWithError(FBError::transport(error.code, error.description));
}

void FBRequest::failWithError(const FBError& error)
{
    // `keep` holds the request alive while the session and the delegate are told.
    auto keep = shared_from_this();
    finished();
    if (auto delegate = liveDelegate())
        delegate->requestDidFailWithError(*this, error);
}

void FBRequest::finished()
{
    // exchange returns the old value, so only the first call after the request was queued reaches
    // the session. This also holds when it is called from the destructor.
    if (!queued_ || ended_.exchange(true))
        return;
    session_->requestDidEnd(*this);
}
