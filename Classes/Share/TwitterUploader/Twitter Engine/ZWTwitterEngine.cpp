/*
 * Turns calls for timelines, updates, messages, friendships and account actions into HTTP requests
 * against the API domain, and turns their answers into delegate calls. Each operation builds a
 * URLRequest and starts a ZWTwitterHTTPURLConnection that holds a weak pointer back to the engine.
 * The connection is filed in connections_ under its identifier, which is also what the caller
 * receives. The connection calls back with response, data, challenge, failure or finish, and
 * finished bodies go to a parser chosen by response type, which reports to the two parsing methods
 * that forward to the delegate. A connection ends through endConnection, which drops it and tells
 * the delegate it finished.
 */
#include "ZWTwitterEngine.h"

#include "KLQHTTPRequest/KLQHTTPRequest.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/HTTPCookieStorage.h"
#include "Platform/Foundation/StringEncoding.h"
#include "Platform/Foundation/URLAuthenticationChallenge.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Graphics/Image.h"
#include "TwitterServiceSettings.h"
#include "ZWTwitterMessagesParser.h"
#include "ZWTwitterMiscParser.h"
#include "ZWTwitterStatusesParser.h"
#include "ZWTwitterUsersParser.h"

#include <cctype>
#include <ctime>
#include <iomanip>
#include <locale>
#include <span>
#include <sstream>

namespace {

constexpr std::string_view engineHomePage = "https://pelmo.example/twitter-engine";
// Set as the timeoutInterval of every request, the API's and the image's alike.
constexpr double requestTimeout = 25;
// These limits count characters, not bytes, and cutToCharacters applies them before a text is
// escaped. A status or direct message keeps its first 140, and a location its first 30.
constexpr std::size_t statusLength = 140;
constexpr std::size_t locationLength = 30;
// Names of days and months in English whatever the process's locale.
constexpr const char* httpDateFormat = "%a, %d %b %Y %H:%M:%S GMT";

std::string xmlPath(const std::string& path)
{
    // Every API path except account/end_session is asked for in its XML form.
    return path + ".xml";
}

std::string number(std::uint32_t value)
{
    return std::to_string(value);
}

// The since, maximum, page and count parameters, each only when given.
ZWTwitterEngine::QueryParameters paging(std::uint32_t sinceID, std::uint32_t maxID, int page, int count)
{
    // A zero ID, or a page or count of zero or less, leaves that parameter out. For example,
    // paging(0, 50, 2, 0) gives max_id=50 and then page=2.
    ZWTwitterEngine::QueryParameters parameters;
    if (sinceID > 0)
        parameters.emplace_back("since_id", number(sinceID));
    if (maxID > 0)
        parameters.emplace_back("max_id", number(maxID));
    if (page > 0)
        parameters.emplace_back("page", std::to_string(page));
    if (count > 0)
        parameters.emplace_back("count", std::to_string(count));
    return parameters;
}

ZWTwitterEngine::QueryParameters pageOnly(int page)
{
    return paging(0, 0, page, 0);
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// An address as a person or a reply may write it (blanks, letters beyond ASCII) made fit to send:
// every byte a URL does not allow is percent-escaped, and an escape already there is kept.
std::string escapedAddress(std::string_view address)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    static constexpr std::string_view allowed = "-_.!~*'();/?:@&=+$,#";
    std::string out;
    // Each byte is judged alone, so a letter beyond ASCII becomes one escape per byte. "a b" gives
    // "a%20b" and "%41" stays as it is, but in a lone '%' or in "%zz" the percent sign becomes
    // "%25".
    for (std::size_t at = 0; at < address.size(); ++at) {
        const char c = address[at];
        // An existing escape is kept only when two hex digits follow it. The at + 2 < size check
        // keeps this lookahead inside the text.
        const bool kept = c == '%' && at + 2 < address.size() && isHexDigit(address[at + 1])
            && isHexDigit(address[at + 2]);
        if (std::isalnum(static_cast<unsigned char>(c)) || allowed.find(c) != std::string_view::npos || kept)
            out += c;
        else
            out += { '%', hex[static_cast<unsigned char>(c) >> 4], hex[static_cast<unsigned char>(c) & 15] };
    }
    return out;
}

// The REST interface's setting without its scheme: "https://host/1" gives "host/1".
std::string settingsAPIDomain()
{
    const std::string url = TwitterServiceSettings::apiURL();
    const auto schemeEnd = url.find("://");
    // A setting without "://" is used whole as the domain.
    return schemeEnd == std::string::npos ? url : url.substr(schemeEnd + 3);
}

}

std::shared_ptr<ZWTwitterEngine> ZWTwitterEngine::twitterEngineWithDelegate(
    std::weak_ptr<ZWTwitterEngineDelegate> delegate)
{
    // The engine must be owned by a shared_ptr, because _startConnection hands each connection
    // weak_from_this(), which is empty otherwise.
    return std::shared_ptr<ZWTwitterEngine>(new ZWTwitterEngine(std::move(delegate)));
}

ZWTwitterEngine::ZWTwitterEngine(std::weak_ptr<ZWTwitterEngineDelegate> delegate)
    : delegate_(std::move(delegate))
    , clientURL_(engineHomePage)
    , APIDomain_(settingsAPIDomain())
    , secureConnection_(!TwitterServiceSettings::apiURL().starts_with("http://"))
{
}

ZWTwitterEngine::~ZWTwitterEngine()
{
    // Cancels whatever is still open without telling the delegate that each connection finished.
    closeAllConnections();
}

std::string ZWTwitterEngine::userAgent()
{
    return KLQHTTPRequest::defaultUserAgentString().value_or("");
}

void ZWTwitterEngine::setUsernamePassword(std::string username, std::string password)
{
    // The new credentials apply to requests built after this call. Requests already started keep
    // the Authorization field they were built with.
    username_ = std::move(username);
    password_ = std::move(password);
    if (!clearsCookies_)
        return;
    // Every cookie the shared jar holds for the API site is deleted. When that address does not
    // parse, the credentials still change but no cookie is deleted.
    auto site = platform::URL::parse((secureConnection_ ? "https://" : "http://") + APIDomain_);
    if (!site)
        return;
    auto& jar = platform::HTTPCookieStorage::shared();
    for (const auto& cookie : jar.cookiesForURL(*site))
        jar.deleteCookie(cookie);
}

void ZWTwitterEngine::setClientNameVersionURLToken(
    std::string name, std::string version, std::string url, std::string token)
{
    clientName_ = std::move(name);
    clientVersion_ = std::move(version);
    clientURL_ = std::move(url);
    clientSourceToken_ = std::move(token);
}

void ZWTwitterEngine::setAPIDomain(std::string domain)
{
    // An empty domain returns to the one taken from the API setting.
    APIDomain_ = domain.empty() ? settingsAPIDomain() : std::move(domain);
}

std::vector<std::string> ZWTwitterEngine::connectionIdentifiers() const
{
    std::vector<std::string> identifiers;
    for (const auto& [identifier, connection] : connections_)
        identifiers.push_back(identifier);
    return identifiers;
}

void ZWTwitterEngine::closeConnection(const std::string& identifier)
{
    // An unknown identifier does nothing. A known one is cancelled, dropped and reported through
    // connectionFinished, unlike closeAllConnections, which reports nothing.
    auto found = connections_.find(identifier);
    if (found == connections_.end())
        return;
    found->second->cancel();
    connections_.erase(found);
    if (auto delegate = liveDelegate())
        delegate->connectionFinished(identifier);
}

void ZWTwitterEngine::closeAllConnections()
{
    // The loop walks a local map, and clear leaves the moved-from member plainly empty. So
    // connections_ is already empty while each cancel runs, and nothing a cancel changes there can
    // disturb the loop.
    auto closing = std::move(connections_);
    connections_.clear();
    for (auto& [identifier, connection] : closing)
        connection->cancel();
}

// --- Building requests ----------------------------------------------------------------------------

std::string ZWTwitterEngine::_encodeString(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Only letters, digits and - . _ ~ ! * ' ( ) pass through. Every other byte, including each
    // byte of a multibyte letter, becomes %XX, so "a b&c" gives "a%20b%26c" and a value cannot
    // split a form or query.
    for (unsigned char c : text) {
        // What a URL allows as it stands, less the characters with a meaning of their own there.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '!' || c == '*' || c == '\''
            || c == '(' || c == ')')
            out += static_cast<char>(c);
        else
            out += { '%', hex[c >> 4], hex[c & 15] };
    }
    return out;
}

std::string ZWTwitterEngine::_dateToHTTP(std::chrono::system_clock::time_point date)
{
    // Formats in UTC under the classic locale, so the epoch gives "Thu, 01 Jan 1970 00:00:00 GMT".
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&utc, httpDateFormat);
    return text.str();
}

std::optional<std::chrono::system_clock::time_point> ZWTwitterEngine::_HTTPToDate(std::string_view text)
{
    std::tm utc {};
    std::istringstream reader { std::string(text) };
    reader.imbue(std::locale::classic());
    reader >> std::get_time(&utc, httpDateFormat);
    // A part that does not match the format, or anything left after the date, gives nothing.
    // timegm reads the fields as UTC, the inverse of _dateToHTTP.
    if (reader.fail() || reader.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(timegm(&utc));
}

std::string ZWTwitterEngine::_queryStringWithBaseParametersPrefixed(
    const std::string& base, const QueryParameters& parameters, bool prefixed)
{
    // Names go in as they are and values through _encodeString. With prefixed, a '?' goes before
    // the first pair: ("p", {a:1, b:2}) gives "p?a=1&b=2", and unprefixed gives "pa=1&b=2".
    std::string text = base;
    bool first = true;
    for (const auto& [name, value] : parameters) {
        if (prefixed || !first)
            text += first ? "?" : "&";
        text += name + "=" + _encodeString(value);
        first = false;
    }
    return text;
}

std::string ZWTwitterEngine::cutToCharacters(std::string_view text, std::size_t count)
{
    std::size_t at = 0;
    // Counts characters by their UTF-8 lead bytes: "héllo" cut to 2 keeps "h" and both bytes of
    // "é", three bytes in all.
    for (std::size_t characters = 0; at < text.size() && characters < count; ++characters) {
        // A lead byte with no known length counts as one byte. min stops a sequence cut short at
        // the end from running past the text.
        const std::size_t length = std::max<std::size_t>(
            1, platform::StringEncoding::utf8SequenceLength(static_cast<unsigned char>(text[at])));
        at = std::min(text.size(), at + length);
    }
    return std::string(text.substr(0, at));
}

std::optional<platform::URLRequest> ZWTwitterEngine::_requestWithMethodPathQueryParametersBody(
    const std::string& method, const std::string& path, const QueryParameters& parameters, const std::string& body)
{
    // The query is added only when there are parameters, so an empty list leaves the path without
    // a '?'.
    const std::string fullPath = parameters.empty() ? path
                                                    : _queryStringWithBaseParametersPrefixed(path, parameters, true);
    // An API domain that yields no valid URL gives no request, and the caller then gets no
    // identifier.
    auto url = platform::URL::parse((secureConnection_ ? "https://" : "http://") + APIDomain_ + "/" + fullPath);
    if (!url)
        return std::nullopt;
    platform::URLRequest request(*url);
    request.timeoutInterval = requestTimeout;
    // Cookies are neither sent nor stored for API requests. Authorisation rests on the Basic field
    // below or on the answer to a challenge.
    request.shouldHandleCookies = false;
    // An empty method leaves the request's own default in place: get passes an empty method and
    // post passes POST.
    if (!method.empty())
        request.method = method;
    // The header list is assigned whole, so the three client fields come first and are sent even
    // when empty.
    request.headerFields = { { "X-Twitter-Client", clientName_ }, { "X-Twitter-Client-Version", clientVersion_ },
        { "X-Twitter-Client-URL", clientURL_ } };
    // Basic authorisation is sent up front only when both name and password are set. With either
    // missing the request goes without it, and any challenge goes to
    // connectionDidReceiveAuthenticationChallenge.
    if (!username_.empty() && !password_.empty()) {
        auto lines = platform::Base64::encode(username_ + ":" + password_);
        request.headerFields.emplace_back("Authorization", "Basic " + lines);
    }
    // Only POST carries a body, so the body argument of any other method is dropped. A non-empty
    // source token is appended as the last form field, after an '&' when the body already holds
    // fields.
    if (method == "POST") {
        std::string form = body;
        if (!clientSourceToken_.empty())
            form += (form.empty() ? "" : "&") + std::string("source=") + _encodeString(clientSourceToken_);
        // Declared as a form, so that the server reads its parameters and a signature covers them.
        request.headerFields.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        request.body = std::move(form);
    }
    return request;
}

ZWTwitterEngine::Identifier ZWTwitterEngine::_startConnection(
    platform::URLRequest request, int requestType, int responseType)
{
    // The connection gets a weak pointer, so an open connection does not keep the engine alive.
    auto connection = ZWTwitterHTTPURLConnection::initWithRequestDelegateRequestTypeResponseType(
        std::move(request), weak_from_this(), requestType, responseType);
    // A connection that could not be made gives no identifier, and nothing is filed.
    if (!connection)
        return std::nullopt;
    // The connection stays filed until endConnection, closeConnection or closeAllConnections
    // removes it. The returned identifier is the one later delegate calls carry.
    connections_.emplace(connection->identifier(), connection);
    return connection->identifier();
}

ZWTwitterEngine::Identifier ZWTwitterEngine::_sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(
    const std::string& method, const std::string& path, const QueryParameters& parameters, const std::string& body,
    int requestType, int responseType)
{
    auto request = _requestWithMethodPathQueryParametersBody(method, path, parameters, body);
    if (!request)
        return std::nullopt;
    return _startConnection(std::move(*request), requestType, responseType);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::get(
    const std::string& path, int requestType, int responseType, const QueryParameters& parameters)
{
    return _sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(
        "", path, parameters, "", requestType, responseType);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::post(
    const std::string& path, int requestType, int responseType, const std::string& body)
{
    return _sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(
        "POST", path, {}, body, requestType, responseType);
}

// --- The operations -------------------------------------------------------------------------------

ZWTwitterEngine::Identifier ZWTwitterEngine::getPublicTimeline()
{
    // The second argument is the request type, which is handed to the parser unchanged. The third
    // argument picks both the parser and the delegate call.
    return get(xmlPath("statuses/public_timeline"), 0, Statuses);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getFollowedTimelineSinceIDWithMaximumIDStartingAtPageCount(
    std::uint32_t sinceID, std::uint32_t maxID, int page, int count)
{
    return get(xmlPath("statuses/friends_timeline"), 1, Statuses, paging(sinceID, maxID, page, count));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getFollowedTimelineSinceIDStartingAtPageCount(
    std::uint32_t sinceID, int page, int count)
{
    return getFollowedTimelineSinceIDWithMaximumIDStartingAtPageCount(sinceID, 0, page, count);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getUserTimelineForSinceIDWithMaximumIDStartingAtPageCount(
    const std::string& user, std::uint32_t sinceID, std::uint32_t maxID, int page, int count)
{
    // An empty user leaves the name off the path, under request type 2. A name goes into the path
    // as given, under type 3.
    if (user.empty())
        return get(xmlPath("statuses/user_timeline"), 2, Statuses, paging(sinceID, maxID, page, count));
    return get(xmlPath("statuses/user_timeline/" + user), 3, Statuses, paging(sinceID, maxID, page, count));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getUserTimelineForSinceIDStartingAtPageCount(
    const std::string& user, std::uint32_t sinceID, int page, int count)
{
    return getUserTimelineForSinceIDWithMaximumIDStartingAtPageCount(user, sinceID, 0, page, count);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getUpdate(std::uint32_t updateID)
{
    return get(xmlPath("statuses/show/" + number(updateID)), 4, Status);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::sendUpdate(const std::string& status)
{
    return sendUpdateInReplyTo(status, 0);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::sendUpdateInReplyTo(const std::string& status, std::uint32_t updateID)
{
    // An empty status sends nothing and gives no identifier.
    if (status.empty())
        return std::nullopt;
    // The status is cut to 140 characters before escaping, so the limit counts letters rather than
    // the longer escaped form.
    std::string body = "status=" + _encodeString(cutToCharacters(status, statusLength));
    // The reply ID goes in only when it is non-zero.
    if (updateID > 0)
        body += "&in_reply_to_status_id=" + number(updateID);
    return post(xmlPath("statuses/update"), 5, Status, body);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::deleteUpdate(std::uint32_t updateID)
{
    // There is no body: the ID in the path is all the request carries, plus the source token when
    // one is set.
    return post(xmlPath("statuses/destroy/" + number(updateID)), 6, Status);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getRepliesSinceIDWithMaximumIDStartingAtPageCount(
    std::uint32_t sinceID, std::uint32_t maxID, int page, int count)
{
    return get(xmlPath("statuses/replies"), 7, Statuses, paging(sinceID, maxID, page, count));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getRepliesSinceIDStartingAtPageCount(
    std::uint32_t sinceID, int page, int count)
{
    return getRepliesSinceIDWithMaximumIDStartingAtPageCount(sinceID, 0, page, count);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getRepliesStartingAtPage(int page)
{
    // A count of 0 here means the count parameter is left out.
    return getRepliesSinceIDWithMaximumIDStartingAtPageCount(0, 0, page, 0);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getFeaturedUsers()
{
    return get(xmlPath("statuses/featured"), 8, Users);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getRecentlyUpdatedFriendsForStartingAtPage(
    const std::string& user, int page)
{
    if (user.empty())
        return get(xmlPath("statuses/friends"), 9, Users, pageOnly(page));
    return get(xmlPath("statuses/friends/" + user), 10, Users, pageOnly(page));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getFollowersIncludingCurrentStatus(bool currentStatus)
{
    QueryParameters parameters;
    // lite=true is sent only when current statuses are not wanted.
    if (!currentStatus)
        parameters.emplace_back("lite", "true");
    return get(xmlPath("statuses/followers"), 11, Users, parameters);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getUserInformationFor(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return get(xmlPath("users/show/" + user), 12, User);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getUserInformationForEmail(const std::string& email)
{
    if (email.empty())
        return std::nullopt;
    // The address goes as a query value, escaped by _encodeString.
    return get(xmlPath("users/show"), 12, User, { { "email", email } });
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getDirectMessagesSinceIDWithMaximumIDStartingAtPageCount(
    std::uint32_t sinceID, std::uint32_t maxID, int page, int count)
{
    return get(xmlPath("direct_messages"), 13, DirectMessages, paging(sinceID, maxID, page, count));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getDirectMessagesSinceIDStartingAtPage(std::uint32_t sinceID, int page)
{
    return getDirectMessagesSinceIDWithMaximumIDStartingAtPageCount(sinceID, 0, page, 0);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getSentDirectMessagesSinceIDWithMaximumIDStartingAtPageCount(
    std::uint32_t sinceID, std::uint32_t maxID, int page, int count)
{
    return get(xmlPath("direct_messages/sent"), 14, DirectMessages, paging(sinceID, maxID, page, count));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getSentDirectMessagesSinceIDStartingAtPage(std::uint32_t sinceID, int page)
{
    return getSentDirectMessagesSinceIDWithMaximumIDStartingAtPageCount(sinceID, 0, page, 0);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::sendDirectMessageTo(const std::string& message, const std::string& user)
{
    // Both the text and the recipient must be non-empty. The text is cut to 140 characters, and
    // both are escaped as form values.
    if (message.empty() || user.empty())
        return std::nullopt;
    return post(xmlPath("direct_messages/new"), 15, DirectMessage,
        "text=" + _encodeString(cutToCharacters(message, statusLength)) + "&user=" + _encodeString(user));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::deleteDirectMessage(std::uint32_t updateID)
{
    return post(xmlPath("direct_messages/destroy/" + number(updateID)), 16, DirectMessage);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::enableUpdatesFor(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return post(xmlPath("friendships/create/" + user), 17, FollowedUser);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::disableUpdatesFor(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return post(xmlPath("friendships/destroy/" + user), 18, FollowedUser);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::isUserReceivingUpdatesFor(
    const std::string& userA, const std::string& userB)
{
    if (userA.empty() || userB.empty())
        return std::nullopt;
    return get(xmlPath("friendships/exists"), 19, Miscellaneous, { { "user_a", userA }, { "user_b", userB } });
}

ZWTwitterEngine::Identifier ZWTwitterEngine::checkUserCredentials()
{
    return get(xmlPath("account/verify_credentials"), 20, User);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::endUserSession()
{
    // This has no .xml suffix and uses the Generic type. connectionDidReceiveResponse reports
    // success for any status below 400 and cancels without reading a body.
    return get("account/end_session", 20, Generic);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::testService()
{
    return get(xmlPath("help/test"), 20, Miscellaneous);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getDowntimeSchedule()
{
    return get(xmlPath("help/downtime_schedule"), 20, Miscellaneous);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::setLocation(const std::string& location)
{
    // An empty location sends nothing, and a longer one keeps only its first 30 characters.
    if (location.empty())
        return std::nullopt;
    return post(xmlPath("account/update_location"), 21, User,
        "location=" + _encodeString(cutToCharacters(location, locationLength)));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::setNotificationsDeliveryMethod(const std::string& method)
{
    // An empty method is sent as "none".
    return post(xmlPath("account/update_delivery_device"), 22, User,
        "device=" + _encodeString(method.empty() ? "none" : method));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getRateLimitStatus()
{
    return get(xmlPath("account/rate_limit_status"), 23, Miscellaneous);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getFavoriteUpdatesForStartingAtPage(const std::string& user, int page)
{
    if (user.empty())
        return get(xmlPath("favorites"), 24, Statuses, pageOnly(page));
    return get(xmlPath("favorites/" + user), 25, Statuses, pageOnly(page));
}

ZWTwitterEngine::Identifier ZWTwitterEngine::markUpdateAsFavorite(std::uint32_t updateID, bool favorite)
{
    if (favorite)
        return post(xmlPath("favorites/create/" + number(updateID)), 26, Status);
    return post(xmlPath("favorites/destroy/" + number(updateID)), 27, Status);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::enableNotificationsFor(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return post(xmlPath("notifications/follow/" + user), 28, User);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::disableNotificationsFor(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return post(xmlPath("notifications/leave/" + user), 29, User);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::block(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return post(xmlPath("blocks/create/" + user), 30, User);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::unblock(const std::string& user)
{
    if (user.empty())
        return std::nullopt;
    return post(xmlPath("blocks/destroy/" + user), 31, User);
}

ZWTwitterEngine::Identifier ZWTwitterEngine::getImageAtURL(const std::string& url)
{
    // The address is used as given, after escapedAddress, not placed under the API domain. The
    // request carries none of the client fields and no Authorization, and its answer is decoded as
    // an image rather than parsed.
    auto address = platform::URL::parse(escapedAddress(url));
    if (!address)
        return std::nullopt;
    platform::URLRequest request(*address);
    request.timeoutInterval = requestTimeout;
    request.shouldHandleCookies = false;
    return _startConnection(std::move(request), 32, Image);
}

// --- Answers --------------------------------------------------------------------------------------

void ZWTwitterEngine::forget(const std::string& identifier)
{
    // Only drops the connection. endConnection also calls the delegate's connectionFinished.
    connections_.erase(identifier);
}

void ZWTwitterEngine::endConnection(const std::string& identifier)
{
    forget(identifier);
    if (auto delegate = liveDelegate())
        delegate->connectionFinished(identifier);
}

void ZWTwitterEngine::connectionDidReceiveResponse(
    ZWTwitterHTTPURLConnection& connection, const platform::URLResponse& response)
{
    // The buffer starts over with each response, so only the body of the last response is kept.
    connection.resetDataLength();
    const std::string identifier = connection.identifier();
    auto delegate = liveDelegate();
    // A status of 400 or more is reported as an error with domain "HTTP" and that code, and the
    // body is not read. Any other status not handled below leaves the connection running, so its
    // data gathers until connectionDidFinishLoading.
    if (response.statusCode >= 400) {
        if (delegate)
            delegate->requestFailedWithError(identifier, ZWTwitterError { "HTTP", response.statusCode, "HTTP error" });
        connection.cancel();
        endConnection(identifier);
    } else if (response.statusCode == 304 || connection.responseType() == Generic) {
        if (delegate)
            delegate->requestSucceeded(identifier);
        if (response.statusCode == 304)
            parsingSucceededForRequestOfResponseTypeWithParsedObjects(identifier, connection.responseType(), {});
        connection.cancel();
        endConnection(identifier);
    }
}

void ZWTwitterEngine::connectionDidReceiveData(ZWTwitterHTTPURLConnection& connection, std::string_view data)
{
    connection.appendData(data);
}

void ZWTwitterEngine::connectionDidFailWithError(
    ZWTwitterHTTPURLConnection& connection, const platform::URLError& error)
{
    const std::string identifier = connection.identifier();
    // A transport failure is reported with domain "URLError" and the error's own code and
    // description, and then the connection ends.
    if (auto delegate = liveDelegate())
        delegate->requestFailedWithError(identifier, ZWTwitterError { "URLError", error.code, error.description });
    endConnection(identifier);
}

void ZWTwitterEngine::connectionDidReceiveAuthenticationChallenge(
    ZWTwitterHTTPURLConnection&, platform::URLAuthenticationChallenge& challenge)
{
    // The stored name and password are offered only on the first challenge, and only when the
    // challenge proposes no credential of its own. A later challenge for the same request goes on
    // without a credential, so a rejected password is not sent again.
    if (!username_.empty() && !password_.empty() && challenge.previousFailureCount() == 0
        && !challenge.proposedCredential()) {
        challenge.useCredential(
            { username_, password_, std::nullopt }, platform::HTTPCredentialStorage::Persistence::ForSession);
        return;
    }
    challenge.continueWithoutCredential();
}

void ZWTwitterEngine::connectionDidFinishLoading(ZWTwitterHTTPURLConnection& connection)
{
    const std::string identifier = connection.identifier();
    // Success is reported before the body is examined, so a parse failure still follows a
    // requestSucceeded for the same identifier.
    if (auto delegate = liveDelegate())
        delegate->requestSucceeded(identifier);
    // An empty body delivers no records at all: the delegate only hears of the success and the
    // finish.
    if (!connection.data().empty()) {
        if (connection.responseType() == Image) {
            const auto& data = connection.data();
            // Bytes that do not decode as an image are dropped without any error call.
            auto image = platform::Image::fromData(
                std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
            auto delegate = liveDelegate();
            if (image && delegate)
                delegate->imageReceivedForRequest(*image, identifier);
        } else {
            _parseDataForConnection(connection);
        }
    }
    // The connection ends after the parse call, whatever the body held.
    endConnection(identifier);
}

void ZWTwitterEngine::_parseDataForConnection(ZWTwitterHTTPURLConnection& connection)
{
    const std::string identifier = connection.identifier();
    const std::string xml = connection.data();
    const int request = connection.requestType();
    const int response = connection.responseType();
    // Image, Generic and any other type fall to no parser. Each parser gets the engine as its
    // delegate and reports back through the two parsing methods below.
    switch (response) {
    case Statuses:
    case Status:
        ZWTwitterStatusesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
            xml, *this, identifier, request, response);
        break;
    case Users:
    case User:
    case FollowedUser:
        ZWTwitterUsersParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
            xml, *this, identifier, request, response);
        break;
    case DirectMessages:
    case DirectMessage:
        ZWTwitterMessagesParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
            xml, *this, identifier, request, response);
        break;
    case Miscellaneous:
        ZWTwitterMiscParser::parserWithXMLDelegateConnectionIdentifierRequestTypeResponseType(
            xml, *this, identifier, request, response);
        break;
    default:
        break;
    }
}

void ZWTwitterEngine::parsingSucceededForRequestOfResponseTypeWithParsedObjects(
    const std::string& identifier, int responseType, const ZWTwitterRecords& records)
{
    auto delegate = liveDelegate();
    // With the delegate gone, the records are dropped.
    if (!delegate)
        return;
    // Users and User share userInfoReceivedForRequest. FollowedUser, though parsed by the same
    // users parser, gets its own call.
    switch (responseType) {
    case Statuses:
    case Status:
        delegate->statusesReceivedForRequest(records, identifier);
        break;
    case Users:
    case User:
        delegate->userInfoReceivedForRequest(records, identifier);
        break;
    case FollowedUser:
        delegate->followUserInfoReceivedForRequest(records, identifier);
        break;
    case DirectMessages:
    case DirectMessage:
        delegate->directMessagesReceivedForRequest(records, identifier);
        break;
    case Miscellaneous:
        delegate->miscInfoReceivedForRequest(records, identifier);
        break;
    default:
        break;
    }
}

void ZWTwitterEngine::parsingFailedForRequestOfResponseTypeWithError(
    const std::string& identifier, int, const ZWTwitterError& error)
{
    // Parse failures reach the delegate through the same requestFailedWithError as HTTP and
    // transport errors, and the response type is not used.
    if (auto delegate = liveDelegate())
        delegate->requestFailedWithError(identifier, error);
}
