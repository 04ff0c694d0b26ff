#pragma once

#include "Clients/GDataCall.h"
#include "Clients/GDataEntry.h"
#include "Clients/GDataServiceTicket.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class XMLNode;

// A Google Data service (the photo service or the video service) for one account: it signs in
// with the account's name and password for a token, sends that token with every call, signs in
// again once when the service says the token expired, reads feeds across all their pages, inserts
// entries and uploads files in pieces that can be resumed. Every callback comes on the run loop of
// the thread that started the operation, and none after its ticket is cancelled.
class GDataService : public std::enable_shared_from_this<GDataService> {
public:
    // Settings: where accounts sign in, the photo service's address, the video upload address.
    static constexpr std::string_view AccountsURLKey = "GoogleAccountsURL";
    static constexpr std::string_view PicasaURLKey = "PicasaWebURL";
    static constexpr std::string_view YouTubeUploadURLKey = "YouTubeUploadURL";
    // Credentials-file entry: the application's video developer key.
    static constexpr std::string_view DeveloperKeyKey = "YouTubeDeveloperKey";
    static constexpr std::uint64_t defaultChunkSize = 500000;

    using TokenCompletion = std::function<void(std::optional<std::string> token, std::optional<GDataError>)>;
    using FeedCompletion = std::function<void(std::optional<GDataFeed>, std::optional<GDataError>)>;
    using EntryCompletion = std::function<void(std::optional<GDataEntry>, std::optional<GDataError>)>;
    using UploadCompletion = std::function<void(std::optional<std::string> entryXML, std::optional<GDataError>)>;
    using UploadProgress = std::function<void(std::uint64_t delivered, std::uint64_t total)>;

    // `serviceName` is the account service signed in to ("lh2" photos, "youtube" videos).
    GDataService(std::string serviceName, std::string userAgent);

    static std::string accountsURL();
    static std::string picasaURL();
    static std::string youTubeUploadURL();

    void setUserCredentials(std::string user, std::string password);
    const std::string& user() const { return user_; }
    const std::string& authToken() const { return authToken_; }
    void setAuthToken(std::string token) { authToken_ = std::move(token); }
    void setDeveloperKey(std::string key) { developerKey_ = std::move(key); }
    void setServiceUploadChunkSize(std::uint64_t size) { chunkSize_ = size == 0 ? defaultChunkSize : size; }
    std::uint64_t chunkSize() const { return chunkSize_; }

    std::shared_ptr<GDataServiceTicket> authenticate(TokenCompletion completion);
    std::shared_ptr<GDataServiceTicket> fetchFeed(const std::string& url, FeedCompletion completion);
    std::shared_ptr<GDataServiceTicket> insertEntry(
        const std::string& url, std::string entryXML, EntryCompletion completion);
    // The metadata entry first, then the file in pieces of chunkSize bytes.
    std::shared_ptr<GDataServiceTicket> uploadFile(const std::string& url, std::string entryXML,
        std::string mimeType, std::string slug, std::filesystem::path file, UploadProgress progress,
        UploadCompletion completion);

    // The request with the token, the protocol version and the developer key.
    platform::URLRequest request(const std::string& url, const std::string& method) const;
    // The error an answer stands for, or none when its status is one of success.
    static std::optional<GDataError> errorOf(const GDataAnswer& answer);

    using Done = std::function<void(std::optional<GDataAnswer>, std::optional<GDataError>)>;
    using Send = std::function<void(Done answered)>;
    // Runs `send`, signing in first without a token and once more when the token has expired.
    void callSigningIn(const std::shared_ptr<GDataServiceTicket>& ticket, Send send, Done done);

private:
    void login(const std::shared_ptr<GDataServiceTicket>& ticket, TokenCompletion completion);
    void sendOnce(const std::shared_ptr<GDataServiceTicket>& ticket, Send send, Done done, bool mayRetry);
    void afterLogin(const std::shared_ptr<GDataServiceTicket>& ticket, Send send, Done done,
        const std::optional<std::string>& token, const std::optional<GDataError>& error);
    void fetchPage(const std::shared_ptr<GDataServiceTicket>& ticket, const std::string& url,
        std::shared_ptr<GDataFeed> gathered, int pagesLeft, FeedCompletion completion);

    std::string serviceName_;
    std::string userAgent_;
    std::string user_;
    std::string password_;
    std::string authToken_;
    std::string developerKey_;
    std::uint64_t chunkSize_ = defaultChunkSize;
};
