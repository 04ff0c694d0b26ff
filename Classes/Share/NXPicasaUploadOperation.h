#pragma once

#include "Classes/Share/NXUploadOperation.h"
#include "Clients/GDataEntry.h"
#include "Clients/GDataService.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a Picasa upload needs from the account, read on the main thread as the job is made.
struct NXPicasaUploadTarget {
    std::shared_ptr<GDataService> service;
    // Where photos of the upload album are inserted; empty when the album has none.
    std::string albumFeed;
    std::string title;
    std::string description;
};

// One photo to Picasa Web Albums: the photo entry with its picture into the upload album's feed,
// then one tag entry after the other into the new photo's feed, the last tag first.
class NXPicasaUploadOperation : public NXUploadOperation {
public:
    NXPicasaUploadOperation(std::int64_t imageID, std::vector<std::string> tags, NXPicasaUploadTarget target,
        std::shared_ptr<NXUploadManager> delegate);

    const std::vector<std::string>& tags() const { return mTags_; }
    // The Atom entries sent: the photo's (with its place only when it has one) and a tag's.
    static std::string photoEntryXML(const std::string& title, const std::string& summary, std::int64_t timestamp,
        std::optional<std::pair<double, double>> place);
    static std::string tagEntryXML(const std::string& tag);

    void addPhotoTicketFinishedWithEntryError(std::optional<GDataEntry> entry, std::optional<GDataError> error);
    void postToPhotoTicketFinishedWithEntryError(std::optional<GDataEntry> entry, std::optional<GDataError> error);

protected:
    bool waitsOnHold() const override { return false; }
    void sendRequest(platform::Data jpeg) override;
    void cancelRequests() override;
    void releaseRequests() override;

private:
    void insertPhoto(std::string body, std::string boundary);
    void postTag();
    void failWith(const std::optional<GDataError>& error, const char* why);

    std::vector<std::string> mTags_;
    NXPicasaUploadTarget target_;
    int mTagIndex_ = 0;
    std::shared_ptr<GDataService> mService_;
    std::optional<GDataEntry> mPhotoEntry_;
    std::shared_ptr<GDataServiceTicket> ticket_;
};
