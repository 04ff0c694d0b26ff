/*
 * Speaks the Google Data protocol for one account. Each operation makes a ticket and routes its
 * exchanges through callSigningIn. That path signs in by ClientLogin when there is no token and a
 * password is known, and sends the request. On a 401 it clears the token, signs in and sends once
 * more. Callbacks hold the service weakly, so an operation whose service has been released stops
 * without a completion; a cancelled ticket ends it silently too.
 */
#include "Clients/GDataService.h"

#include "Clients/FormEncoding.h"
#include "Clients/GDataUpload.h"
#include "Clients/ServiceSettings.h"
#include "Clients/XMLNode.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// A feed that never ends is no feed of the service.
constexpr int maximumPages = 100;

// Only a 401 counts as an expired token; a 403 goes back to the caller as an error.
bool tokenExpired(const GDataAnswer& answer)
{
    return answer.response.statusCode == 401;
}

}

GDataService::GDataService(std::string serviceName, std::string userAgent)
    : serviceName_(std::move(serviceName))
    , userAgent_(std::move(userAgent))
{
}

std::string GDataService::accountsURL()
{
    return serviceSetting(AccountsURLKey, "https://www.google.com");
}

std::string GDataService::picasaURL()
{
    return serviceSetting(PicasaURLKey, "https://picasaweb.google.com");
}

std::string GDataService::youTubeUploadURL()
{
    return serviceSetting(YouTubeUploadURLKey, "https://uploads.gdata.youtube.com");
}

void GDataService::setUserCredentials(std::string user, std::string password)
{
    // Only a change of name or password drops the token, so setting the same credentials again
    // keeps the session and causes no new sign-in.
    if (user != user_ || password != password_)
        authToken_.clear();
    user_ = std::move(user);
    password_ = std::move(password);
}

platform::URLRequest GDataService::request(const std::string& url, const std::string& method) const
{
    auto parsed = platform::URL::parse(url);
    // A URL that does not parse gives a request to a host under the reserved .invalid domain, so
    // the failure comes back through the call's completion rather than here.
    platform::URLRequest request(parsed ? *parsed : *platform::URL::parse("https://invalid.invalid/"));
    request.method = method;
    request.headerFields.emplace_back("User-Agent", userAgent_);
    request.headerFields.emplace_back("GData-Version", "2");
    // Headers reflect the service's state when the request is built: without a token it goes
    // unsigned, and the developer key is added only once it has been set.
    if (!authToken_.empty())
        request.headerFields.emplace_back("Authorization", "GoogleLogin auth=" + authToken_);
    if (!developerKey_.empty())
        request.headerFields.emplace_back("X-GData-Key", "key=" + developerKey_);
    return request;
}

// Any 2xx is success. Otherwise the status becomes the code, and the text is the first 200 bytes
// of the body less trailing line breaks. A 403 with body "Forbidden\r\n" gives {403, "Forbidden"};
// an empty body gets a fixed message.
std::optional<GDataError> GDataService::errorOf(const GDataAnswer& answer)
{
    const int status = answer.response.statusCode;
    if (status >= 200 && status < 300)
        return std::nullopt;
    std::string text = answer.body.substr(0, 200);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return GDataError { status, text.empty() ? "The service refused the request." : text };
}

// Signing in.

std::shared_ptr<GDataServiceTicket> GDataService::authenticate(TokenCompletion completion)
{
    auto ticket = std::make_shared<GDataServiceTicket>();
    login(ticket, std::move(completion));
    return ticket;
}

void GDataService::login(const std::shared_ptr<GDataServiceTicket>& ticket, TokenCompletion completion)
{
    // ClientLogin takes a form-encoded POST with account, password, service name and source; a
    // token still held is sent along as well.
    auto request = this->request(accountsURL() + "/accounts/ClientLogin", "POST");
    request.headerFields.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = formEncoded({ { "accountType", "HOSTED_OR_GOOGLE" }, { "Email", user_ }, { "Passwd", password_ },
        { "service", serviceName_ }, { "source", userAgent_ } });
    // Both are held weakly: if the service or the ticket has gone, or the ticket was cancelled,
    // the completion is never called.
    std::weak_ptr<GDataService> weak = shared_from_this();
    std::weak_ptr<GDataServiceTicket> weakTicket = ticket;
    ticket->startCall(std::move(request),
        [weak, weakTicket, completion = std::move(completion)](
            std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
            auto self = weak.lock();
            auto ticket = weakTicket.lock();
            if (!self || !ticket || ticket->isCancelled())
                return;
            if (!error && answer)
                error = errorOf(*answer);
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            std::string token;
            // The body is lines of Name=value, and the value of the last line starting with Auth=
            // is the token. "SID=a\nLSID=b\nAuth=c\n" gives "c"; with no such line the token stays
            // empty.
            for (std::size_t at = 0; at < answer->body.size();) {
                auto end = answer->body.find('\n', at);
                std::string line = answer->body.substr(at, end == std::string::npos ? std::string::npos : end - at);
                if (line.starts_with("Auth="))
                    token = line.substr(5);
                at = end == std::string::npos ? answer->body.size() : end + 1;
            }
            // The token is stored even when empty; afterLogin is where an empty token counts as a
            // failure.
            self->authToken_ = token;
            completion(token, std::nullopt);
        });
}

void GDataService::callSigningIn(const std::shared_ptr<GDataServiceTicket>& ticket, Send send, Done done)
{
    // With a token, or with no password to sign in with, the request goes out as it is. Retry is
    // allowed since the token may have expired, but sendOnce signs in again only when a password
    // is known.
    if (!authToken_.empty() || password_.empty()) {
        sendOnce(ticket, std::move(send), std::move(done), true);
        return;
    }
    std::weak_ptr<GDataService> weak = shared_from_this();
    login(ticket, [weak, ticket, send, done](std::optional<std::string> token, std::optional<GDataError> error) {
        if (auto self = weak.lock())
            self->afterLogin(ticket, send, done, token, error);
    });
}

void GDataService::afterLogin(const std::shared_ptr<GDataServiceTicket>& ticket, Send send, Done done,
    const std::optional<std::string>& token, const std::optional<GDataError>& error)
{
    // A sign-in that brings no token has failed, whatever else it said.
    if (error || !token || token->empty()) {
        done(std::nullopt, error ? error : GDataError { 403, "The sign-in gave no token." });
        return;
    }
    // No retry here: a 401 right after a fresh sign-in goes to the caller instead of starting
    // another sign-in, so each call signs in at most once.
    sendOnce(ticket, std::move(send), std::move(done), false);
}

void GDataService::sendOnce(const std::shared_ptr<GDataServiceTicket>& ticket, Send send, Done done, bool mayRetry)
{
    std::weak_ptr<GDataService> weak = shared_from_this();
    // send is kept so the same exchange can be sent again after signing in. The senders here build
    // their request inside send, so the resend carries the new token.
    send([weak, ticket, send, done, mayRetry](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
        auto self = weak.lock();
        if (!self || ticket->isCancelled())
            return;
        // Example: the stored token has expired and the service answers 401. The token is cleared,
        // ClientLogin runs, and afterLogin sends once more without retry. A 401 with no password
        // is passed on to done as it came.
        if (mayRetry && answer && tokenExpired(*answer) && !self->password_.empty()) {
            self->authToken_.clear();
            self->login(
                ticket, [weak, ticket, send, done](std::optional<std::string> token, std::optional<GDataError> error) {
                    if (auto self = weak.lock())
                        self->afterLogin(ticket, send, done, token, error);
                });
            return;
        }
        done(std::move(answer), std::move(error));
    });
}

// Feeds and entries.

std::shared_ptr<GDataServiceTicket> GDataService::fetchFeed(const std::string& url, FeedCompletion completion)
{
    auto ticket = std::make_shared<GDataServiceTicket>();
    // One gathered feed is shared by every page's callback, and at most maximumPages pages are
    // read.
    fetchPage(ticket, url, std::make_shared<GDataFeed>(), maximumPages, std::move(completion));
    return ticket;
}

void GDataService::fetchPage(const std::shared_ptr<GDataServiceTicket>& ticket, const std::string& url,
    std::shared_ptr<GDataFeed> gathered, int pagesLeft, FeedCompletion completion)
{
    std::weak_ptr<GDataService> weak = shared_from_this();
    auto send = [weak, ticket, url](auto answered) {
        if (auto self = weak.lock())
            ticket->startCall(self->request(url, "GET"), answered);
    };
    callSigningIn(ticket, send,
        [weak, ticket, gathered, pagesLeft, completion](
            std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
            auto self = weak.lock();
            if (!self)
                return;
            if (!error && answer)
                error = errorOf(*answer);
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            auto root = XMLNode::parse(answer->body);
            // A body that is not XML, or whose root is not a feed, is reported as a bad server
            // answer.
            auto page = root ? GDataFeed::fromXML(*root) : std::nullopt;
            if (!page) {
                completion(
                    std::nullopt, GDataError { platform::URLError::badServerResponse, "The feed cannot be read." });
                return;
            }
            for (auto& entry : page->entries)
                gathered->entries.push_back(std::move(entry));
            // postLink comes from the first page that names one; later pages cannot change it.
            if (gathered->postLink.empty())
                gathered->postLink = page->postLink;
            // Reading ends with success when there is no next link or the budget is spent.
            // pagesLeft starts at 100, so the hundredth page completes the feed even if it names
            // another, whose entries are left out.
            if (page->nextLink.empty() || pagesLeft <= 1) {
                completion(*gathered, std::nullopt);
                return;
            }
            // The next page runs under the same ticket, so a cancel also stops the chain between
            // pages.
            self->fetchPage(ticket, page->nextLink, gathered, pagesLeft - 1, completion);
        });
}

std::shared_ptr<GDataServiceTicket> GDataService::insertEntry(
    const std::string& url, std::string entryXML, EntryCompletion completion)
{
    auto ticket = std::make_shared<GDataServiceTicket>();
    std::weak_ptr<GDataService> weak = shared_from_this();
    // entryXML is copied into the request each time send runs, so a resend after signing in posts
    // the same entry.
    auto send = [weak, ticket, url, entryXML](auto answered) {
        auto self = weak.lock();
        if (!self)
            return;
        auto request = self->request(url, "POST");
        request.headerFields.emplace_back("Content-Type", "application/atom+xml");
        request.body = entryXML;
        ticket->startCall(std::move(request), answered);
    };
    callSigningIn(ticket, send,
        [completion = std::move(completion)](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
            if (!error && answer)
                error = errorOf(*answer);
            if (error) {
                completion(std::nullopt, error);
                return;
            }
            auto root = XMLNode::parse(answer->body);
            if (!root || root->localName() != "entry") {
                completion(
                    std::nullopt, GDataError { platform::URLError::badServerResponse, "The entry cannot be read." });
                return;
            }
            completion(GDataEntry::fromXML(*root), std::nullopt);
        });
    return ticket;
}

std::shared_ptr<GDataServiceTicket> GDataService::uploadFile(const std::string& url, std::string entryXML,
    std::string mimeType, std::string slug, std::filesystem::path file, UploadProgress progress,
    UploadCompletion completion)
{
    auto ticket = std::make_shared<GDataServiceTicket>();
    // GDataUpload sends every exchange through this ticket, so cancelling it stops the upload at
    // whatever piece it has reached.
    GDataUpload::start(shared_from_this(), ticket,
        GDataUpload::Job { url, std::move(entryXML), std::move(mimeType), std::move(slug), std::move(file) },
        std::move(progress), std::move(completion));
    return ticket;
}
