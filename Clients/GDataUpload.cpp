/*
 * Uploads a file in a resumable session. start measures and opens the file, openSession posts the
 * metadata entry and takes the session address from the Location header, and sendPiece PUTs the
 * file one chunkSize piece at a time. A 308 names how far the service has got and the next piece
 * starts there; any other success ends the upload with the answer's body. A lost piece or a 5xx
 * leads to askOffset, which asks where the service stands. Callbacks hold the upload through
 * shared_from_this, keeping it alive while a call is pending.
 */
#include "Clients/GDataUpload.h"

#include "Platform/Foundation/HTTPBodySource.h"
#include "Platform/Foundation/URLError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// This is the answer to a piece the service keeps while it waits for more of the file.
constexpr int resumeIncomplete = 308;

// One piece of the file, read where it lies while the connection sends it: a piece copied into
// memory first costs as much again in copies and fresh pages as the sending itself.
class FilePiece : public platform::HTTPBodySource {
public:
    FilePiece(std::shared_ptr<std::FILE> file, std::uint64_t offset, std::uint64_t length)
        : file_(std::move(file))
        , offset_(offset)
        , length_(length)
    {
    }

    // pread reads at an absolute position and leaves the shared FILE's position alone, so pieces
    // of one file never disturb each other. A return of 0 tells the connection the piece is done.
    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override
    {
        const std::size_t wanted = std::min<std::uint64_t>(capacity, length_ - sent_);
        if (wanted == 0)
            return 0;
        const auto count = ::pread(fileno(file_.get()), buffer, wanted, static_cast<off_t>(offset_ + sent_));
        // A file cut short since it was measured cannot fill the announced length.
        if (count <= 0)
            return std::nullopt;
        sent_ += static_cast<std::uint64_t>(count);
        return static_cast<std::size_t>(count);
    }

    // Going back to the piece's own start lets the connection send the same bytes again.
    bool rewind() override
    {
        sent_ = 0;
        return true;
    }

private:
    std::shared_ptr<std::FILE> file_;
    std::uint64_t offset_;
    std::uint64_t length_;
    std::uint64_t sent_ = 0;
};

// The file still holds every byte up to `end`.
bool holds(std::FILE* file, std::uint64_t end)
{
    struct stat status { };
    return ::fstat(fileno(file), &status) == 0 && static_cast<std::uint64_t>(status.st_size) >= end;
}

// Both ends are inclusive: the second 500,000-byte piece of a 1,200,000-byte file is "bytes
// 500000-999999/1200000".
std::string contentRange(std::uint64_t first, std::uint64_t last, std::uint64_t total)
{
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(total);
}

}

void GDataUpload::start(std::shared_ptr<GDataService> service, std::shared_ptr<GDataServiceTicket> ticket, Job job,
    GDataService::UploadProgress progress, GDataService::UploadCompletion completion)
{
    auto upload = std::make_shared<GDataUpload>(
        std::move(service), std::move(ticket), std::move(job), std::move(progress), std::move(completion));
    std::error_code error;
    // The size is taken before opening, and a file that cannot be measured is never opened. Either
    // failure ends the upload here, before any request.
    upload->total_ = std::filesystem::file_size(upload->job_.file, error);
    if (!error)
        upload->file_.reset(std::fopen(upload->job_.file.c_str(), "rb"), [](std::FILE* file) {
            if (file)
                std::fclose(file);
        });
    if (!upload->file_) {
        upload->finish(std::nullopt, GDataError { -1100, "The file to upload cannot be read." });
        return;
    }
    upload->openSession();
}

GDataUpload::GDataUpload(std::shared_ptr<GDataService> service, std::shared_ptr<GDataServiceTicket> ticket, Job job,
    GDataService::UploadProgress progress, GDataService::UploadCompletion completion)
    : service_(std::move(service))
    , ticket_(std::move(ticket))
    , job_(std::move(job))
    , progress_(std::move(progress))
    , completion_(std::move(completion))
{
}

std::optional<std::uint64_t> GDataUpload::acknowledgedOffset(const GDataAnswer& answer)
{
    // No Range header means the service has kept nothing, so sending starts over at 0.
    // "bytes=0-499999" gives 500000, the first byte still wanted; any other form or a non-digit is
    // refused.
    auto range = answer.response.headerField("Range");
    if (!range)
        return 0;
    constexpr std::string_view prefix = "bytes=0-";
    if (!range->starts_with(prefix))
        return std::nullopt;
    const std::string last = range->substr(prefix.size());
    if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtoull(last.c_str(), nullptr, 10) + 1;
}

void GDataUpload::openSession()
{
    auto self = shared_from_this();
    auto send = [self](GDataService::Done answered) {
        auto request = self->service_->request(self->job_.url, "POST");
        request.headerFields.emplace_back("Content-Type", "application/atom+xml; charset=UTF-8");
        request.headerFields.emplace_back("Slug", self->job_.slug);
        request.headerFields.emplace_back("X-Upload-Content-Type", self->job_.mimeType);
        // The announced length is the size measured at start.
        request.headerFields.emplace_back("X-Upload-Content-Length", std::to_string(self->total_));
        request.body = self->job_.entryXML;
        self->ticket_->startCall(std::move(request), std::move(answered));
    };
    service_->callSigningIn(ticket_, send, [self](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
        if (self->stopped())
            return;
        if (!error && answer)
            error = GDataService::errorOf(*answer);
        // The session address is the Location header; a success without one is still a failure.
        auto location = answer ? answer->response.headerField("Location") : std::nullopt;
        if (!error && !location)
            error = GDataError { platform::URLError::badServerResponse, "The service gave no upload address." };
        if (error) {
            self->finish(std::nullopt, error);
            return;
        }
        self->uploadURL_ = *location;
        self->sendPiece();
    });
}

void GDataUpload::sendPiece()
{
    // The last piece is shorter: 1,200,000 bytes in 500,000-byte pieces go as 0-499999,
    // 500000-999999 and 1000000-1199999. An empty file sends one empty piece with no
    // Content-Range.
    const std::uint64_t length = std::min(service_->chunkSize(), total_ - offset_);
    // A file that has shrunk since it was measured ends the upload before the piece is sent.
    if (!holds(file_.get(), offset_ + length)) {
        finish(std::nullopt, GDataError { -1100, "The file to upload cannot be read." });
        return;
    }
    auto request = service_->request(uploadURL_, "PUT");
    request.headerFields.emplace_back("Content-Type", job_.mimeType);
    if (total_ > 0)
        request.headerFields.emplace_back("Content-Range", contentRange(offset_, offset_ + length - 1, total_));
    request.bodySource = std::make_shared<FilePiece>(file_, offset_, length);
    request.bodySourceLength = length;
    auto self = shared_from_this();
    // The piece's start is kept, so progress counts the bytes of earlier pieces too, clamped to
    // the total.
    const std::uint64_t at = offset_;
    ticket_->startCall(
        std::move(request),
        [self](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
            self->pieceAnswered(std::move(answer), std::move(error));
        },
        [self, at](std::uint64_t sent) {
            if (self->progress_ && !self->stopped())
                self->progress_(std::min(at + sent, self->total_), self->total_);
        });
}

void GDataUpload::pieceAnswered(std::optional<GDataAnswer> answer, std::optional<GDataError> error)
{
    if (stopped())
        return;
    if (answer && answer->response.statusCode == resumeIncomplete) {
        auto next = acknowledgedOffset(*answer);
        // An offset past the file's end ends the upload.
        if (!next || *next > total_) {
            finish(std::nullopt,
                GDataError { platform::URLError::badServerResponse, "The service's range is not valid." });
            return;
        }
        // resumes_ counts failures and 308s since the offset last moved forward, and a 308 that
        // advances it sets it back to 0. Only attempts that bring no progress are limited.
        resumes_ = *next > offset_ ? 0 : resumes_ + 1;
        if (resumes_ > maximumResumes) {
            finish(
                std::nullopt, GDataError { platform::URLError::networkConnectionLost, "The upload made no progress." });
            return;
        }
        offset_ = *next;
        sendPiece();
        return;
    }
    // Any other 2xx ends the upload: progress is reported as complete first, then the body is
    // handed over as the uploaded entry.
    if (answer && !GDataService::errorOf(*answer)) {
        if (progress_)
            progress_(total_, total_);
        finish(answer->body, std::nullopt);
        return;
    }
    // A 5xx or a broken connection loses the piece, not the upload: ask where the service stands.
    const bool resumable = error || (answer && answer->response.statusCode >= 500);
    // Failures share the counter with stalled 308s, so at most maximumResumes attempts follow
    // without progress; a 4xx ends the upload at once.
    if (resumable && ++resumes_ <= maximumResumes) {
        askOffset();
        return;
    }
    finish(std::nullopt, error ? error : GDataService::errorOf(*answer));
}

void GDataUpload::askOffset()
{
    auto request = service_->request(uploadURL_, "PUT");
    request.headerFields.emplace_back("Content-Range", "bytes */" + std::to_string(total_));
    auto self = shared_from_this();
    ticket_->startCall(std::move(request), [self](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
        if (self->stopped())
            return;
        if (answer && answer->response.statusCode == resumeIncomplete) {
            auto next = acknowledgedOffset(*answer);
            if (next && *next <= self->total_) {
                self->offset_ = *next;
                self->sendPiece();
                return;
            }
        }
        // Any other answer goes through pieceAnswered. A final success completes, a failure may
        // ask again while attempts remain, and a 308 with a bad range ends the upload.
        self->pieceAnswered(std::move(answer), std::move(error));
    });
}

void GDataUpload::finish(std::optional<std::string> entry, std::optional<GDataError> error)
{
    // The completion is moved out and the callbacks cleared, so a second finish or a late progress
    // report does nothing.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    progress_ = nullptr;
    // A cancelled ticket gets no completion at all.
    if (completion && !ticket_->isCancelled())
        completion(std::move(entry), std::move(error));
}
