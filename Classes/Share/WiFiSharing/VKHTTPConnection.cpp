/*
 * Answers the WiFi sharing web server's requests: a path becomes a generated page, a file from the
 * web folder, or a shared medium's original or thumbnail, and a POST to a page carries a multipart
 * upload. An upload passes through the connection's hooks in order. supportsPOSTWithSize claims
 * disk space and prepareForBodyWithSize makes the parser and receiver. Each body chunk goes to the
 * parser, which calls back partDidBegin, partDidReceiveData and partDidEnd. Finally
 * httpResponseForMethodURI releases the claim and turns any failure into an error answer before
 * building the page. The parser, receiver, claim and two flags carry the upload's state between
 * these calls.
 */
#include "Classes/Share/WiFiSharing/VKHTTPConnection.h"

#include "Clients/TextCase.h"

#include "Classes/Share/WiFiSharing/HTTPDataResponse.h"
#include "Classes/Share/WiFiSharing/HTTPFileResponse.h"
#include "Classes/Share/WiFiSharing/HTTPRequestPath.h"
#include "Classes/Share/WiFiSharing/HTTPThumbnailCache.h"
#include "Classes/Share/WiFiSharing/VKWiFiPage.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <cctype>

namespace {

bool endsWith(const std::string& text, std::string_view tail)
{
    // The length test comes first so the start offset cannot wrap below zero: "root/videos" ends
    // with "videos", while "os" is too short and fails at once.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::shared_ptr<HTTPResponse> fileResponse(std::optional<HTTPRequestPath::OpenedFile> opened)
{
    // No opened file gives no response, and the caller passes that null on as its answer.
    return opened ? HTTPFileResponse::initWithFile(opened->path, std::move(opened->file)) : nullptr;
}

std::shared_ptr<HTTPResponse> failure(int status, const char* message)
{
    // Errors go out as plain text with a trailing newline, under the status given.
    return std::make_shared<HTTPDataResponse>(
        clients::Bytes(std::string(message) + "\n"), "text/plain; charset=UTF-8", status);
}

}

VKHTTPConnection::VKHTTPConnection(std::shared_ptr<clients::AsyncSocket> socket, clients::HTTPServer& server,
    std::shared_ptr<const VKSharedMedia> media, std::shared_ptr<VKUploadSpace> space)
    : HTTPConnection(std::move(socket), server)
    , media_(std::move(media))
    , space_(std::move(space))
{
}

int VKHTTPConnection::rotationAngleForOrientation(int orientation)
{
    switch (orientation) {
    case 1:
        return 180;
    case 2:
        return 270;
    case 3:
        return 90;
    default:
        return 0;
    }
}

bool VKHTTPConnection::supportsMethodAtPath(const std::string& method, const std::string& path)
{
    // An upload is answered with the page it was posted to, so it is taken only where a page is.
    if (method == "POST")
        return isPage(path);
    return HTTPConnection::supportsMethodAtPath(method, path);
}

bool VKHTTPConnection::isPage(const std::string& uri)
{
    auto components = HTTPRequestPath::components(uri);
    return components && isPage(*components, HTTPRequestPath::namesFolder(uri));
}

bool VKHTTPConnection::isPage(const std::vector<std::string>& components, bool folder)
{
    // The empty list is the root, "/".
    if (components.empty())
        return true;
    // "/photos" is a page, while "/photos/" names a folder and is not; "/Photos" differs by case
    // and is not a page either.
    return components.size() == 1 && !folder && (components[0] == "photos" || components[0] == "videos");
}

bool VKHTTPConnection::supportsPOSTWithSize(const std::string&, std::uint64_t contentLength)
{
    // The size is checked before claiming, so an oversize body never counts against the shared
    // space.
    if (contentLength > maxUploadSize)
        return false;
    // A null claim means the space check refused. Otherwise the claim is held until
    // httpResponseForMethodURI resets it, so uploads running side by side see each other's
    // declared lengths.
    claim_ = space_->claim(server().documentRoot(), contentLength);
    return claim_ != nullptr;
}

int VKHTTPConnection::statusForRefusedPOSTWithSize(std::uint64_t contentLength) const
{
    // Within the size limit, only the disk's free space refuses an upload.
    return contentLength > maxUploadSize ? 413 : 507;
}

void VKHTTPConnection::prepareForBodyWithSize(std::uint64_t contentLength)
{
    // An empty body holds no form: the request is answered as if it had none.
    if (contentLength == 0)
        return;
    // The parser reports parts to this object through the private Delegate base, which the cast
    // selects.
    parser_ = std::make_unique<clients::MultipartParser>(static_cast<clients::MultipartParser::Delegate&>(*this));
    upload_ = std::make_unique<VKUploadReceiver>(server().documentRoot());
    // Both flags start clear for each body, so an earlier request on this connection cannot leave
    // a refusal or failure behind.
    uploadRefused_ = false;
    uploadFailed_ = false;
}

void VKHTTPConnection::processDataChunk(std::string_view chunk)
{
    // With no parser (empty body) chunks are ignored; a malformed stream removes the file being
    // written.
    if (parser_ && parser_->feed(chunk) == clients::MultipartParser::Result::Bad)
        upload_->abort();
}

void VKHTTPConnection::partDidBegin(const clients::MultipartParser::Fields& head)
{
    std::optional<std::string> name;
    // When several Content-Disposition fields appear, the last one decides the name.
    for (const auto& [field, value] : head) {
        if (clients::equalsIgnoringCase(field, "Content-Disposition"))
            name = VKUploadReceiver::fileNameFromDisposition(value);
    }
    // A form field, or a file input left empty: nothing to store.
    if (!name || VKUploadReceiver::checkName(*name) == VKUploadReceiver::NameCheck::Empty)
        return;
    if (VKUploadReceiver::checkName(*name) == VKUploadReceiver::NameCheck::Refused) {
        uploadRefused_ = true;
        return;
    }
    // If begin cannot create the temporary file, the receiver stays idle and this part's data is
    // dropped.
    if (!upload_->begin(*name))
        uploadFailed_ = true;
}

void VKHTTPConnection::partDidReceiveData(std::string_view bytes)
{
    // Data of a skipped part (form field, empty or refused name) finds the receiver idle and is
    // discarded.
    if (upload_->isReceiving() && !upload_->append(bytes))
        uploadFailed_ = true;
}

void VKHTTPConnection::partDidEnd()
{
    if (!upload_->isReceiving())
        return;
    // finish links the temporary file under its name, numbering it when the name is taken; on
    // failure it has already removed the temporary file.
    if (!upload_->finish()) {
        uploadFailed_ = true;
        return;
    }
    // The notification is posted once per stored file, only after the file holds its final name.
    platform::NotificationCenter::defaultCenter().post(std::string(NewFileUploaded));
}

std::shared_ptr<HTTPResponse> VKHTTPConnection::finishUpload()
{
    setRequestContentLength(0);
    bool complete = parser_ && parser_->result() == clients::MultipartParser::Result::Complete;
    bool hadParts = parser_ && parser_->partCount() > 0;
    // This removes a half-written part left by an incomplete body; a finished file's temporary
    // name was already cleared, so the stored file stays.
    upload_->abort();
    parser_.reset();
    // A body that never formed a single part is answered as Not Found rather than as a broken
    // upload.
    if (!complete && !hadParts)
        return failure(404, "Not Found");
    if (!complete)
        return failure(400, "The upload ended before its last part.");
    // When a form had both problems, a storage failure is reported ahead of a refused name.
    if (uploadFailed_)
        return failure(500, "The file could not be stored.");
    if (uploadRefused_)
        return failure(403, "That file name cannot be used.");
    return nullptr;
}

std::shared_ptr<HTTPResponse> VKHTTPConnection::httpResponseForMethodURI(
    const std::string& method, const std::string& uri)
{
    // The upload's disk claim is given back here, whether or not this request was an upload.
    claim_.reset();
    // A declared body or a live parser means an upload must be settled first; finishUpload gives
    // null when it went well, and the page is then answered.
    if (requestContentLength() != 0 || parser_) {
        if (auto failed = finishUpload())
            return failed;
    }
    (void)method;
    // A path that HTTPRequestPath cannot split gets no response.
    auto components = HTTPRequestPath::components(uri);
    if (!components)
        return nullptr;
    bool folder = HTTPRequestPath::namesFolder(uri);
    if (isPage(*components, folder)) {
        // For example, "/videos" gives root + "/videos", and "/" gives the root itself.
        std::string path = server().documentRoot().string() + (components->empty() ? "" : "/" + (*components)[0]);
        if (!isBrowseable(path))
            return nullptr;
        return std::make_shared<HTTPDataResponse>(
            clients::Bytes(createBrowseableIndex(path)), "text/html; charset=UTF-8");
    }
    // A folder path that is not a page gets no listing.
    if (folder)
        return nullptr;
    return sharedFile(*components);
}

std::shared_ptr<HTTPResponse> VKHTTPConnection::sharedFile(const std::vector<std::string>& components)
{
    const std::filesystem::path& root = server().documentRoot();
    // components is not empty here, since the empty list is the root page answered above.
    if (components.front() == "WiFi") {
        // A web folder that is itself a link elsewhere is refused along with everything in it.
        return fileResponse(
            HTTPRequestPath::openContained(root / "WiFi", { components.begin() + 1, components.end() }));
    }
    // A medium's file is addressed as folder, id and file name, e.g. "Photos/42/original.jpg".
    if (components.size() != 3)
        return nullptr;
    // Each kind is tried in turn; a path matches at most one, since the folder names differ.
    for (auto kind : { VKSharedMedia::Kind::Photo, VKSharedMedia::Kind::Video }) {
        auto id = VKSharedMedia::mediaIDFromText(components[1]);
        bool knownFile = components[2] == VKSharedMedia::originalName(kind) || components[2] == "thumbnail.raw";
        // The id must be spelled exactly, the file must be the kind's original or the thumbnail,
        // and the medium must be shared at this moment.
        if (components[0] != VKSharedMedia::folderName(kind) || !id || !knownFile || !media_->isShared(*id, kind))
            continue;
        // With no kept image, the thumbnail falls through and is served from disk like the
        // original.
        if (components[2] == "thumbnail.raw") {
            // A kept image is answered as the bytes it is, with nothing opened or turned.
            if (auto kept = HTTPThumbnailCache::shared()->keptBmpAt(
                    root.string(), HTTPRequestPath::joined(root, components)))
                return std::make_shared<HTTPDataResponse>(std::move(*kept), HTTPFileResponse::bmpContentType);
        }
        // The lock was asked of this medium: a link in its folder could lead to a locked one's
        // file, or to the database, without leaving Documents.
        return fileResponse(HTTPRequestPath::openWithoutLinks(root, components));
    }
    // No kind matched the path.
    return nullptr;
}

bool VKHTTPConnection::isBrowseable(const std::string&)
{
    return true;
}

std::string VKHTTPConnection::createBrowseableIndex(const std::string& path)
{
    const std::filesystem::path& root = server().documentRoot();
    VKWiFiPage::Kind kind = VKWiFiPage::Kind::FrameOnly;
    // The root path + "/videos" gets the videos page; the root itself and "/photos" get the photos
    // page.
    if (endsWith(path, "videos"))
        kind = VKWiFiPage::Kind::Videos;
    else if (endsWith(path, "photos") || path == root.string())
        kind = VKWiFiPage::Kind::Photos;
    return VKWiFiPage::build(kind, *media_, root);
}
