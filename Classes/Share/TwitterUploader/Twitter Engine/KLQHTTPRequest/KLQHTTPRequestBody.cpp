// The body half of KLQHTTPRequest: what it sends, what it read, progress, and the class operations
// over bodies.
#include "KLQHTTPRequest.h"

#include "KLQBandwidthThrottle.h"
#include "KLQGzip.h"
#include "KLQHTTPRequestQueue.h"
#include "KLQProgressIndicator.h"
#include "KLQTemporaryFile.h"

#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/StringEncoding.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/Services/Device.h"

#include <array>
#include <fstream>

namespace {

constexpr std::size_t fileCopyBlock = 262144;

std::atomic<std::uint64_t>& decompressionCap()
{
    // What a handset can hold for one answer besides everything else it runs.
    static std::atomic<std::uint64_t> cap { 32ull * 1024 * 1024 };
    return cap;
}

std::mutex& trustLock()
{
    static std::mutex lock;
    return lock;
}

std::filesystem::path& trustedAuthority()
{
    static std::filesystem::path path;
    return path;
}

bool appendToFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}

// ---- The body -------------------------------------------------------------------------------

void KLQHTTPRequest::setPostBody(std::string body)
{
    postBody_ = std::move(body);
}

// Runs only when the body streams from disk, and only once per request because
// postBodyFileStarted_ stays set. If no path was given, it creates a temporary file and records
// that this request owns it, so removePostDataFile may delete it later.
void KLQHTTPRequest::setupPostBody()
{
    if (!shouldStreamPostDataFromDisk_ || postBodyFileStarted_)
        return;
    if (postBodyFilePath_.empty()) {
        auto path = KLQTemporaryFile::create();
        if (!path)
            return;
        postBodyFilePath_ = *path;
        didCreateTemporaryPostDataFile_ = true;
    }
    // The body file starts empty, whatever an earlier run left in it.
    std::ofstream(postBodyFilePath_, std::ios::binary | std::ios::trunc);
    postBodyFileStarted_ = true;
}

void KLQHTTPRequest::appendPostData(std::string_view data)
{
    // Setup comes before the empty check, so even an empty append creates and truncates the body
    // file.
    setupPostBody();
    if (data.empty())
        return;
    // A failed write is sticky: bodyWriteFailed_ is never cleared here, and buildPostBody reports
    // it later as a FileManagementError.
    if (shouldStreamPostDataFromDisk_)
        bodyWriteFailed_ = bodyWriteFailed_ || !appendToFile(postBodyFilePath_, data);
    else
        postBody_.append(data);
}

// Copies the file in 256 KiB blocks, either into the body file or into postBody_. A source that
// cannot be opened returns false without marking bodyWriteFailed_. Any later failure does mark it.
bool KLQHTTPRequest::appendPostDataFromFile(const std::filesystem::path& path)
{
    setupPostBody();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string block(fileCopyBlock, '\0');
    std::ofstream out;
    if (shouldStreamPostDataFromDisk_)
        out.open(postBodyFilePath_, std::ios::binary | std::ios::app);
    // A cancelled request sends nothing: the rest of a large file is not worth copying.
    bool cancelled = false;
    // The last read returns fewer bytes than the block size and sets eof, so its gcount bytes are
    // still written before the loop ends.
    while (in && !cancelled) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        auto count = static_cast<std::size_t>(in.gcount());
        if (shouldStreamPostDataFromDisk_)
            out.write(block.data(), static_cast<std::streamsize>(count));
        else
            postBody_.append(block.data(), count);
        cancelled = isCancelledOrFailed();
    }
    // Uses bad() rather than the stream state because reaching end of file sets failbit, which is
    // normal here.
    bool ok = !cancelled && !in.bad() && (!shouldStreamPostDataFromDisk_ || static_cast<bool>(out));
    bodyWriteFailed_ = bodyWriteFailed_ || !ok;
    return ok;
}

// Runs once per request, after all appends. It fixes postLength_ from the bytes that will actually
// be sent: the compressed copy if compression is on, otherwise the file or the in-memory body.
bool KLQHTTPRequest::buildPostBody()
{
    if (haveBuiltPostBody_)
        return true;
    if (bodyWriteFailed_) {
        failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
            "Failed to write the request body to '" + postBodyFilePath_.string() + "'"));
        return false;
    }
    if (!postBodyFilePath_.empty()) {
        auto taken = postBodyFilePath_;
        if (shouldCompressRequestBody_) {
            auto compressed = KLQTemporaryFile::create();
            if (!compressed || KLQGzip::compressDataFromFile(postBodyFilePath_, *compressed) != KLQGzip::ok) {
                failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
                    "Failed to compress the request body at path '" + postBodyFilePath_.string() + "'"));
                return false;
            }
            compressedPostBodyFilePath_ = *compressed;
            taken = *compressed;
        }
        std::error_code sizeError;
        postLength_ = std::filesystem::file_size(taken, sizeError);
        if (sizeError) {
            failWithError(KLQHTTPRequestError::make(KLQHTTPRequestError::FileManagementError,
                "Failed to get attributes for file at path '" + taken.string() + "'")
                              .withUnderlying(sizeError));
            return false;
        }
    } else if (shouldCompressRequestBody_) {
        compressedPostBody_ = KLQGzip::compressData(postBody_);
        // A failed in-memory compression yields length 0, so no Content-Length is added and the
        // method is left unchanged.
        postLength_ = compressedPostBody_ ? compressedPostBody_->size() : 0;
    } else {
        postLength_ = postBody_.size();
    }
    // For example, a 1200-byte body on a GET switches the method to POST and adds Content-Length
    // "1200". An empty body leaves both alone.
    if (postLength_ > 0) {
        if (requestMethod_ == "GET" || requestMethod_ == "DELETE" || requestMethod_ == "HEAD")
            requestMethod_ = "POST";
        addRequestHeaderValue("Content-Length", std::to_string(postLength_));
    }
    haveBuiltPostBody_ = true;
    return true;
}

// Only files this request created are removed, both the body file and its compressed copy. A
// missing file makes remove return false with no error, which is not reported. Each path is
// cleared either way, so a second call does nothing.
void KLQHTTPRequest::removePostDataFile()
{
    if (!didCreateTemporaryPostDataFile_)
        return;
    for (auto* path : { &postBodyFilePath_, &compressedPostBodyFilePath_ }) {
        std::error_code error;
        if (!path->empty() && !std::filesystem::remove(*path, error) && error) {
            failWithError(KLQHTTPRequestError::make(
                KLQHTTPRequestError::FileManagementError, "Failed to delete file at path '" + path->string() + "'")
                              .withUnderlying(error));
        }
        path->clear();
    }
    didCreateTemporaryPostDataFile_ = false;
}

// ---- What came back -------------------------------------------------------------------------

bool KLQHTTPRequest::isResponseCompressed() const
{
    auto encoding = responseHeader("Content-Encoding");
    // Substring match, so "x-gzip" or a list of encodings containing gzip also counts as
    // compressed.
    return encoding && encoding->find("gzip") != std::string::npos;
}

// Returns raw bytes when uncompressed and prefers a cached inflation. Otherwise it inflates again
// on every call, bounded by the class-wide cap, and returns an empty string if inflation fails or
// exceeds the cap.
std::string KLQHTTPRequest::responseData() const
{
    if (!isResponseCompressed())
        return rawResponseData_;
    if (inflatedResponseData_)
        return *inflatedResponseData_;
    return KLQGzip::uncompressZippedData(rawResponseData_, maxDecompressedLength()).value_or(std::string());
}

std::optional<std::string> KLQHTTPRequest::responseString() const
{
    auto data = responseData();
    // An empty body gives nullopt, not an empty string.
    if (data.empty())
        return std::nullopt;
    // UTF-8 bytes are returned as they are, without any conversion or check.
    if (responseEncoding_ == UTF8StringEncoding)
        return data;
    return platform::StringEncoding::decode(data, responseEncoding_);
}

// ---- Progress -------------------------------------------------------------------------------

void KLQHTTPRequest::setProgressForIndicator(double progress, const std::weak_ptr<KLQProgressIndicator>& indicator)
{
    auto shown = indicator.lock();
    if (!shown)
        return;
    // A caller already on the main thread waits for the update to run. Other threads queue it and
    // continue.
    auto wait = platform::Thread::isMainThread() ? platform::WaitUntilDone::Yes : platform::WaitUntilDone::No;
    platform::performOnMainThread([shown, progress] { shown->setProgress(progress); }, wait);
}

// The queue always receives the byte delta since the last call. The indicator gets a fraction that
// counts bytes from an earlier partial download. For example, with 400 bytes already held, a
// content length of 600 and 300 bytes read, it shows (300+400)/(600+400) = 0.7.
void KLQHTTPRequest::updateDownloadProgress()
{
    if (downloadProgressDelegate_.expired() && queue_.expired())
        return;
    std::uint64_t read = totalBytesRead_;
    if (auto queue = queue_.lock())
        queue->incrementDownloadProgressBy(static_cast<std::int64_t>(read - lastBytesRead_));
    lastBytesRead_ = read;
    // An unknown length (0) still updates the queue but skips the indicator.
    if (!showAccurateProgress_ || contentLength_ == 0)
        return;
    double fraction = double(read + partialDownloadSize_) / double(contentLength_ + partialDownloadSize_);
    setProgressForIndicator(std::min(fraction, 1.0), downloadProgressDelegate_);
}

// The queue receives raw byte deltas, including the first buffer. The indicator only measures
// bytes beyond that buffer.
void KLQHTTPRequest::updateUploadProgress(std::uint64_t sent)
{
    totalBytesSent_ = sent;
    if ((uploadProgressDelegate_.expired() && queue_.expired()) || postLength_ == 0)
        return;
    // The first buffer-full leaves at once, whatever the network does: it is left out.
    if (!uploadBufferSizeKnown_) {
        uploadBufferSizeKnown_ = true;
        // If the first report already covers the whole body, the buffer is taken as 0, so the
        // denominator postLength_ minus uploadBufferSize_ stays positive. For example, with a
        // 1000-byte body and a first report of 256, later sending 628 bytes shows
        // (628-256)/(1000-256) = 0.5.
        uploadBufferSize_ = sent < postLength_ ? sent : 0;
        if (auto queue = queue_.lock())
            queue->setUploadBufferSize(uploadBufferSize_);
    }
    if (auto queue = queue_.lock())
        queue->incrementUploadProgressBy(static_cast<std::int64_t>(sent - lastBytesSent_));
    lastBytesSent_ = sent;
    // Until sent passes the buffer size nothing is shown, which also keeps the subtraction below
    // from going below zero.
    if (!showAccurateProgress_ || sent <= uploadBufferSize_)
        return;
    double fraction = double(sent - uploadBufferSize_) / double(postLength_ - uploadBufferSize_);
    setProgressForIndicator(std::min(fraction, 1.0), uploadProgressDelegate_);
}

// ---- Class operations -----------------------------------------------------------------------

std::optional<std::string> KLQHTTPRequest::defaultUserAgentString()
{
    // The name is the display name, falling back to the bundle name, and nullopt when both are
    // empty. The version shows as "2.1 rv:45" when both values exist and differ, otherwise as
    // whichever one is present. The language is the first preferred one, or "en" when there are
    // none.
    const auto& info = platform::Bundle::main().infoDictionary();
    auto text = [&info](std::string_view key) -> std::string {
        const auto* value = info.find(key);
        return value && value->string() ? *value->string() : std::string();
    };
    auto name = text("CFBundleDisplayName");
    if (name.empty())
        name = text("CFBundleName");
    if (name.empty())
        return std::nullopt;
    auto shortVersion = text("CFBundleShortVersionString");
    auto version = text("CFBundleVersion");
    std::string shown = shortVersion.empty() ? version : shortVersion;
    if (!shortVersion.empty() && !version.empty() && shortVersion != version)
        shown = shortVersion + " rv:" + version;
    auto languages = platform::Locale::preferredLanguages();
    return name + " " + shown + " (Simulator; Linux " + platform::Device::current().systemVersion() + "; "
        + (languages.empty() ? std::string("en") : languages.front()) + ")";
}

std::string KLQHTTPRequest::base64forData(std::string_view data)
{
    return platform::Base64::encode(data);
}

// The path is ignored: every file gets the same generic type.
std::string KLQHTTPRequest::mimeTypeForFileAtPath(const std::filesystem::path&)
{
    return "application/octet-stream";
}

// These bandwidth operations all forward to one shared throttle, so a setting here applies to
// every request in the process.
void KLQHTTPRequest::setMaxBandwidthPerSecond(std::uint64_t bytes)
{
    KLQBandwidthThrottle::shared().setMaxBandwidthPerSecond(bytes);
}

std::uint64_t KLQHTTPRequest::maxBandwidthPerSecond()
{
    return KLQBandwidthThrottle::shared().maxBandwidthPerSecond();
}

bool KLQHTTPRequest::isBandwidthThrottled()
{
    return KLQBandwidthThrottle::shared().isBandwidthThrottled();
}

std::uint64_t KLQHTTPRequest::averageBandwidthUsedPerSecond()
{
    return KLQBandwidthThrottle::shared().averageBandwidthUsedPerSecond();
}

void KLQHTTPRequest::setShouldThrottleBandwidthForWWAN(bool throttle)
{
    KLQBandwidthThrottle::shared().setShouldThrottleBandwidthForWWAN(throttle);
}

void KLQHTTPRequest::throttleBandwidthForWWANUsingLimit(std::uint64_t limit)
{
    KLQBandwidthThrottle::shared().throttleBandwidthForWWANUsingLimit(limit);
}

// An atomic store. It affects later responseData calls on every request, including ones already
// finished.
void KLQHTTPRequest::setMaxDecompressedLength(std::uint64_t bytes)
{
    decompressionCap() = bytes;
}

std::uint64_t KLQHTTPRequest::maxDecompressedLength()
{
    return decompressionCap();
}

// The mutex guards the shared path between writers and readers on different threads. The getter
// below returns a copy taken under the same lock.
void KLQHTTPRequest::setExtraTrustedCertificateAuthorityFile(std::filesystem::path path)
{
    std::lock_guard lock(trustLock());
    trustedAuthority() = std::move(path);
}

std::filesystem::path KLQHTTPRequest::extraTrustedCertificateAuthorityFile()
{
    std::lock_guard lock(trustLock());
    return trustedAuthority();
}
