/*
 * Uploads one photo to a Picasa album feed and then adds its tags one request at a time.
 * sendRequest builds an Atom entry with the title, summary, time and an optional place, wraps it
 * with the JPEG in a multipart body and posts it through the target's service; the answer must
 * parse as an entry. Tags are then posted to the new photo's feed from the last tag to the first,
 * and the job ends after the last tag, or at once when there are none. A failure ends the job
 * through failWith, and ticket_ holds the request in flight so cancelRequests can reach it.
 */
#include "Classes/Share/NXPicasaUploadOperation.h"

#include "Classes/Model/VKDataSource.h"
#include "Classes/Model/VKMediaBase.h"
#include "Clients/XMLNode.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URLError.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr const char* photoKind = "http://schemas.google.com/photos/2007#photo";
constexpr const char* tagKind = "http://schemas.google.com/photos/2007#tag";

// Opening tag declaring the Atom, gphoto, GeoRSS and GML namespaces the entries use.
std::string entryHead()
{
    return "<entry xmlns=\"http://www.w3.org/2005/Atom\" xmlns:gphoto=\"http://schemas.google.com/photos/2007\" "
           "xmlns:georss=\"http://www.georss.org/georss\" xmlns:gml=\"http://www.opengis.net/gml\">";
}

std::string category(const char* kind)
{
    return std::string("<category scheme=\"http://schemas.google.com/g/2005#kind\" term=\"") + kind + "\"/>";
}

}

NXPicasaUploadOperation::NXPicasaUploadOperation(std::int64_t imageID, std::vector<std::string> tags,
    NXPicasaUploadTarget target, std::shared_ptr<NXUploadManager> delegate)
    : NXUploadOperation(NXUploadServicePicasa, imageID, std::move(delegate))
    , mTags_(std::move(tags))
    , target_(std::move(target))
{
}

// Title and summary are escaped for XML and the timestamp is in milliseconds; a place is written
// as latitude then longitude with six decimals, so (48.5, 2.25) becomes "48.500000 2.250000".
std::string NXPicasaUploadOperation::photoEntryXML(const std::string& title, const std::string& summary,
    std::int64_t timestamp, std::optional<std::pair<double, double>> place)
{
    std::string xml = entryHead() + "<title>" + GDataEntry::escapedText(title) + "</title><summary>"
        + GDataEntry::escapedText(summary) + "</summary><gphoto:timestamp>" + std::to_string(timestamp)
        + "</gphoto:timestamp>";
    if (place) {
        char position[64];
        std::snprintf(position, sizeof position, "%f %f", place->first, place->second);
        xml += std::string("<georss:where><gml:Point><gml:pos>") + position + "</gml:pos></gml:Point></georss:where>";
    }
    return xml + category(photoKind) + "</entry>";
}

std::string NXPicasaUploadOperation::tagEntryXML(const std::string& tag)
{
    return entryHead() + "<title>" + GDataEntry::escapedText(tag) + "</title>" + category(tagKind) + "</entry>";
}

void NXPicasaUploadOperation::sendRequest(platform::Data jpeg)
{
    auto media = VKDataSource::sharedDataSource()->getMediaforID(mImageID());
    std::string title = target_.title;
    // An empty title falls back to the media file's name.
    if (title.empty() && media)
        title = media->getAbsouluteMediaPath().filename().string();
    const auto [latitude, longitude] = VKDataSource::sharedDataSource()->getLocationForMedia(mImageID());
    // The data source marks a photo without a place with -1 for both values.
    const bool located = !(latitude == -1 && longitude == -1);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::string entry = photoEntryXML(title, target_.description, now.count(),
        located ? std::optional(std::pair { latitude, longitude }) : std::nullopt);

    // A new random boundary for each upload, so it is very unlikely to occur inside the image
    // bytes.
    const std::string boundary = "END_OF_PART_" + platform::SecureRandom::uuidString();
    // Body layout: a preamble line, the Atom part, the JPEG part with its raw bytes, then the
    // boundary followed by two dashes to close.
    std::string body = "Media multipart posting\r\n--" + boundary + "\r\nContent-Type: application/atom+xml\r\n\r\n"
        + entry + "\r\n--" + boundary + "\r\nContent-Type: image/jpeg\r\n\r\n";
    body.append(jpeg.begin(), jpeg.end());
    body += "\r\n--" + boundary + "--\r\n";
    insertPhoto(std::move(body), boundary);
}

void NXPicasaUploadOperation::insertPhoto(std::string body, std::string boundary)
{
    mService_ = target_.service;
    // Without a service or an album feed the job fails before any request is made.
    if (!mService_ || target_.albumFeed.empty()) {
        failWith(std::nullopt, "The upload album has no feed.");
        return;
    }
    ticket_ = std::make_shared<GDataServiceTicket>();
    std::weak_ptr<GDataService> weak = mService_;
    // send builds the POST with its multipart headers each time it is called, holding the service
    // weakly; it starts the call on the same ticket kept in ticket_.
    auto send = [weak, ticket = ticket_, url = target_.albumFeed, body = std::move(body), boundary](auto answered) {
        auto service = weak.lock();
        if (!service)
            return;
        auto request = service->request(url, "POST");
        request.headerFields.emplace_back("Content-Type", "multipart/related; boundary=\"" + boundary + "\"");
        request.headerFields.emplace_back("MIME-version", "1.0");
        request.body = body;
        ticket->startCall(std::move(request), answered);
    };
    // An answer can still carry an error; otherwise its body must parse with the root element
    // entry, or the call counts as a bad server response.
    mService_->callSigningIn(ticket_, send, [this](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
        if (!error && answer)
            error = GDataService::errorOf(*answer);
        auto root = answer && !error ? XMLNode::parse(answer->body) : std::nullopt;
        if (!error && (!root || root->localName() != "entry"))
            error = GDataError { platform::URLError::badServerResponse, "The entry cannot be read." };
        addPhotoTicketFinishedWithEntryError(root ? std::optional(GDataEntry::fromXML(*root)) : std::nullopt, error);
    });
}

void NXPicasaUploadOperation::addPhotoTicketFinishedWithEntryError(
    std::optional<GDataEntry> entry, std::optional<GDataError> error)
{
    if (error || !entry) {
        failWith(error, "The photo was not taken.");
        return;
    }
    // Tags go last to first: with tags a, b, c the index starts at 2 and posts c, then b, then a,
    // and the job ends when the index drops below 0.
    mTagIndex_ = static_cast<int>(mTags_.size()) - 1;
    if (mTags_.empty()) {
        reportEnd();
        return;
    }
    mPhotoEntry_ = std::move(entry);
    postTag();
}

void NXPicasaUploadOperation::postToPhotoTicketFinishedWithEntryError(
    std::optional<GDataEntry>, std::optional<GDataError> error)
{
    if (error) {
        failWith(error, "");
        return;
    }
    if (--mTagIndex_ < 0) {
        reportEnd();
        return;
    }
    postTag();
}

void NXPicasaUploadOperation::postTag()
{
    // A stopped request sends no further step; the job's loop ends it.
    if (isRequestCancelled())
        return;
    // Tags are posted to the new photo's own feed, so an entry without a feedLink ends the job.
    if (mPhotoEntry_->feedLink.empty()) {
        failWith(std::nullopt, "The new photo has no feed for its tags.");
        return;
    }
    // Each tag replaces ticket_, so cancelRequests reaches the tag request in flight.
    ticket_ = mService_->insertEntry(mPhotoEntry_->feedLink, tagEntryXML(mTags_[mTagIndex_]),
        [this](std::optional<GDataEntry> entry, std::optional<GDataError> error) {
            postToPhotoTicketFinishedWithEntryError(std::move(entry), std::move(error));
        });
}

// The server's code and text are used when there is an error; otherwise the code is
// badServerResponse with the given reason.
void NXPicasaUploadOperation::failWith(const std::optional<GDataError>& error, const char* why)
{
    reportError(
        { "Picasa", error ? error->code : platform::URLError::badServerResponse, error ? error->description : why });
}

void NXPicasaUploadOperation::cancelRequests()
{
    if (ticket_)
        ticket_->cancel();
}

// Drops the request and the service, after which cancelRequests has nothing to cancel.
void NXPicasaUploadOperation::releaseRequests()
{
    ticket_.reset();
    mService_.reset();
}
