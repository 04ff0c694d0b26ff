#pragma once

#include "Clients/GDataService.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// One resumable upload: the metadata entry opens an upload address, then the file goes there in
// pieces, each announced with its Content-Range; the service answers 308 with the range it holds
// until the last piece, which it answers with the new entry. A piece that fails on the way is
// followed by a question for the range the service holds, and the upload goes on from there; so
// a piece is only ever sent at the offset the service acknowledged.
class GDataUpload : public std::enable_shared_from_this<GDataUpload> {
public:
    struct Job {
        std::string url;
        std::string entryXML;
        std::string mimeType;
        std::string slug;
        std::filesystem::path file;
    };
    // A piece that keeps failing is given up after this many questions in a row.
    static constexpr int maximumResumes = 5;

    static void start(std::shared_ptr<GDataService> service, std::shared_ptr<GDataServiceTicket> ticket, Job job,
        GDataService::UploadProgress progress, GDataService::UploadCompletion completion);

    GDataUpload(std::shared_ptr<GDataService> service, std::shared_ptr<GDataServiceTicket> ticket, Job job,
        GDataService::UploadProgress progress, GDataService::UploadCompletion completion);

    // The offset after the range a 308 answer's "Range: bytes=0-N" holds (0 without one).
    static std::optional<std::uint64_t> acknowledgedOffset(const GDataAnswer& answer);

private:
    void openSession();
    void sendPiece();
    void pieceAnswered(std::optional<GDataAnswer> answer, std::optional<GDataError> error);
    void askOffset();
    void finish(std::optional<std::string> entry, std::optional<GDataError> error);
    bool stopped() const { return ticket_->isCancelled() || !completion_; }

    std::shared_ptr<GDataService> service_;
    std::shared_ptr<GDataServiceTicket> ticket_;
    Job job_;
    GDataService::UploadProgress progress_;
    GDataService::UploadCompletion completion_;
    // Shared with the piece under way, which reads it on its connection's thread.
    std::shared_ptr<std::FILE> file_;
    std::uint64_t total_ = 0;
    std::uint64_t offset_ = 0;
    std::string uploadURL_;
    int resumes_ = 0;
};
