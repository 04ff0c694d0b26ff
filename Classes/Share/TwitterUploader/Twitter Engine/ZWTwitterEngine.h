#pragma once

#include "ZWTwitterEngineDelegate.h"
#include "ZWTwitterHTTPURLConnection.h"
#include "ZWTwitterParserDelegate.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The client of Twitter's REST interface. Each operation builds one request, starts it and answers
// its identifier at once (nothing when the request could not be made); the reply is parsed by the
// reader its response type names and handed to the delegate with that identifier. Everything
// happens on the thread that called the operation, whose run loop must keep turning. A subclass
// (the OAuth engine) replaces how requests are sent and how challenges are answered.
class ZWTwitterEngine : public ZWTwitterConnectionDelegate,
                        public ZWTwitterParserDelegate,
                        public std::enable_shared_from_this<ZWTwitterEngine> {
public:
    using QueryParameters = std::vector<std::pair<std::string, std::string>>;
    using Identifier = std::optional<std::string>;

    enum ResponseType {
        Statuses = 0,
        Status = 1,
        Users = 2,
        User = 3,
        DirectMessages = 4,
        DirectMessage = 5,
        Generic = 6,
        Image = 7,
        Miscellaneous = 8,
        FollowedUser = 10,
    };

    static std::shared_ptr<ZWTwitterEngine> twitterEngineWithDelegate(std::weak_ptr<ZWTwitterEngineDelegate> delegate);
    ~ZWTwitterEngine() override;
    ZWTwitterEngine(const ZWTwitterEngine&) = delete;
    ZWTwitterEngine& operator=(const ZWTwitterEngine&) = delete;

    static std::string version() { return "1.0.8"; }
    static std::string userAgent();

    void setDelegate(std::weak_ptr<ZWTwitterEngineDelegate> delegate) { delegate_ = std::move(delegate); }
    void setUsernamePassword(std::string username, std::string password);
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    void setClientNameVersionURLToken(std::string name, std::string version, std::string url, std::string token);
    const std::string& clientName() const { return clientName_; }
    const std::string& clientVersion() const { return clientVersion_; }
    const std::string& clientURL() const { return clientURL_; }
    const std::string& clientSourceToken() const { return clientSourceToken_; }
    // Host and optional path ("api.twitter.com/1"); empty restores the one the settings give,
    // which is also the one at creation (with the secure flag from the setting's scheme).
    void setAPIDomain(std::string domain);
    const std::string& APIDomain() const { return APIDomain_; }
    bool usesSecureConnection() const { return secureConnection_; }
    void setUsesSecureConnection(bool secure) { secureConnection_ = secure; }
    bool clearsCookies() const { return clearsCookies_; }
    void setClearsCookies(bool clears) { clearsCookies_ = clears; }

    std::size_t numberOfConnections() const { return connections_.size(); }
    std::vector<std::string> connectionIdentifiers() const;
    // Cancels and forgets that connection and tells the delegate connectionFinished.
    void closeConnection(const std::string& identifier);
    // Cancels and forgets every connection, telling nobody.
    void closeAllConnections();

    // The operations of the interface, each answering the request's identifier.
    Identifier getPublicTimeline();
    Identifier getFollowedTimelineSinceIDWithMaximumIDStartingAtPageCount(
        std::uint32_t sinceID, std::uint32_t maxID, int page, int count);
    Identifier getFollowedTimelineSinceIDStartingAtPageCount(std::uint32_t sinceID, int page, int count);
    Identifier getUserTimelineForSinceIDWithMaximumIDStartingAtPageCount(
        const std::string& user, std::uint32_t sinceID, std::uint32_t maxID, int page, int count);
    Identifier getUserTimelineForSinceIDStartingAtPageCount(
        const std::string& user, std::uint32_t sinceID, int page, int count);
    Identifier getUpdate(std::uint32_t updateID);
    Identifier sendUpdate(const std::string& status);
    Identifier sendUpdateInReplyTo(const std::string& status, std::uint32_t updateID);
    Identifier deleteUpdate(std::uint32_t updateID);
    Identifier getRepliesSinceIDWithMaximumIDStartingAtPageCount(
        std::uint32_t sinceID, std::uint32_t maxID, int page, int count);
    Identifier getRepliesSinceIDStartingAtPageCount(std::uint32_t sinceID, int page, int count);
    Identifier getRepliesStartingAtPage(int page);
    Identifier getFeaturedUsers();
    Identifier getRecentlyUpdatedFriendsForStartingAtPage(const std::string& user, int page);
    Identifier getFollowersIncludingCurrentStatus(bool currentStatus);
    Identifier getUserInformationFor(const std::string& user);
    Identifier getUserInformationForEmail(const std::string& email);
    Identifier getDirectMessagesSinceIDWithMaximumIDStartingAtPageCount(
        std::uint32_t sinceID, std::uint32_t maxID, int page, int count);
    Identifier getDirectMessagesSinceIDStartingAtPage(std::uint32_t sinceID, int page);
    Identifier getSentDirectMessagesSinceIDWithMaximumIDStartingAtPageCount(
        std::uint32_t sinceID, std::uint32_t maxID, int page, int count);
    Identifier getSentDirectMessagesSinceIDStartingAtPage(std::uint32_t sinceID, int page);
    Identifier sendDirectMessageTo(const std::string& message, const std::string& user);
    Identifier deleteDirectMessage(std::uint32_t updateID);
    Identifier enableUpdatesFor(const std::string& user);
    Identifier disableUpdatesFor(const std::string& user);
    Identifier isUserReceivingUpdatesFor(const std::string& userA, const std::string& userB);
    Identifier checkUserCredentials();
    Identifier endUserSession();
    Identifier testService();
    Identifier getDowntimeSchedule();
    Identifier setLocation(const std::string& location);
    Identifier setNotificationsDeliveryMethod(const std::string& method);
    Identifier getRateLimitStatus();
    Identifier getFavoriteUpdatesForStartingAtPage(const std::string& user, int page);
    Identifier markUpdateAsFavorite(std::uint32_t updateID, bool favorite);
    Identifier enableNotificationsFor(const std::string& user);
    Identifier disableNotificationsFor(const std::string& user);
    Identifier block(const std::string& user);
    Identifier unblock(const std::string& user);
    Identifier getImageAtURL(const std::string& url);

    // The one place requests are built and started; the OAuth engine signs them before starting.
    virtual Identifier _sendRequestWithMethodPathQueryParametersBodyRequestTypeResponseType(const std::string& method,
        const std::string& path, const QueryParameters& parameters, const std::string& body, int requestType,
        int responseType);
    static std::string _queryStringWithBaseParametersPrefixed(
        const std::string& base, const QueryParameters& parameters, bool prefixed);
    static std::string _encodeString(std::string_view text);
    // Dates as HTTP writes them ("Sun, 06 Nov 1994 08:49:37 GMT"); nothing for a text of another form.
    static std::string _dateToHTTP(std::chrono::system_clock::time_point date);
    static std::optional<std::chrono::system_clock::time_point> _HTTPToDate(std::string_view text);
    // The first `count` characters of a UTF-8 text, never cutting one in two.
    static std::string cutToCharacters(std::string_view text, std::size_t count);

    void parsingSucceededForRequestOfResponseTypeWithParsedObjects(
        const std::string& identifier, int responseType, const ZWTwitterRecords& records) override;
    void parsingFailedForRequestOfResponseTypeWithError(
        const std::string& identifier, int responseType, const ZWTwitterError& error) override;

protected:
    explicit ZWTwitterEngine(std::weak_ptr<ZWTwitterEngineDelegate> delegate);

    // The request every operation sends, before any signing: address, headers and form body.
    std::optional<platform::URLRequest> _requestWithMethodPathQueryParametersBody(
        const std::string& method, const std::string& path, const QueryParameters& parameters, const std::string& body);
    Identifier _startConnection(platform::URLRequest request, int requestType, int responseType);
    void _parseDataForConnection(ZWTwitterHTTPURLConnection& connection);
    std::shared_ptr<ZWTwitterEngineDelegate> liveDelegate() const { return delegate_.lock(); }

    void connectionDidReceiveResponse(ZWTwitterHTTPURLConnection&, const platform::URLResponse& response) override;
    void connectionDidReceiveData(ZWTwitterHTTPURLConnection&, std::string_view data) override;
    void connectionDidFailWithError(ZWTwitterHTTPURLConnection&, const platform::URLError& error) override;
    void connectionDidReceiveAuthenticationChallenge(
        ZWTwitterHTTPURLConnection&, platform::URLAuthenticationChallenge& challenge) override;
    void connectionDidFinishLoading(ZWTwitterHTTPURLConnection&) override;

private:
    Identifier get(const std::string& path, int requestType, int responseType, const QueryParameters& parameters = {});
    Identifier post(const std::string& path, int requestType, int responseType, const std::string& body = {});
    void forget(const std::string& identifier);
    void endConnection(const std::string& identifier);

    std::weak_ptr<ZWTwitterEngineDelegate> delegate_;
    std::string username_;
    std::string password_;
    std::map<std::string, std::shared_ptr<ZWTwitterHTTPURLConnection>> connections_;
    std::string clientName_ = "ZWTwitterEngine";
    std::string clientVersion_ = "1.0";
    std::string clientURL_;
    std::string clientSourceToken_ = "zwtwitterengine";
    std::string APIDomain_;
    bool secureConnection_ = true;
    bool clearsCookies_ = false;
};
