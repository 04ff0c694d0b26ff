/*
 * Builds a POST body from named text values and files, in URL-encoded or multipart form. Fields
 * keep insertion order, and a key set again replaces its value in place. Each setter switches the
 * method to POST. buildPostBody runs once: any file streams the body from disk and forces
 * multipart. The parts go out through the base request's append methods, then the base class
 * finishes the build. Text is encoded in the request's string encoding, and copies carry the
 * fields, files, format and encoding.
 */
#include "KLQFormDataRequest.h"

#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/StringEncoding.h"

#include <algorithm>

namespace {

template <typename Value>
void setField(std::vector<std::pair<std::string, Value>>& fields, const std::string& key, Value value)
{
    // Setting "a", "b", then "a" again leaves two fields, with "a" still first.
    auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& field) { return field.first == key; });
    if (found != fields.end())
        found->second = std::move(value);
    else
        fields.emplace_back(key, std::move(value));
}

// A name inside a quoted header parameter: quotes and line breaks would end it early.
std::string quotedParameter(const std::string& text)
{
    // For example, a name a"b becomes a%22b inside the header.
    std::string result;
    for (char byte : text) {
        if (byte == '"')
            result += "%22";
        else if (byte == '\r')
            result += "%0D";
        else if (byte == '\n')
            result += "%0A";
        else
            result += byte;
    }
    return result;
}

}

std::shared_ptr<KLQFormDataRequest> KLQFormDataRequest::requestWithURL(const std::string& url)
{
    return std::shared_ptr<KLQFormDataRequest>(new KLQFormDataRequest(url));
}

std::shared_ptr<KLQHTTPRequest> KLQFormDataRequest::makeEmptyCopy() const
{
    return requestWithURL(url());
}

void KLQFormDataRequest::copySettingsTo(KLQHTTPRequest& other) const
{
    KLQHTTPRequest::copySettingsTo(other);
    // The other request must be a KLQFormDataRequest, such as one from makeEmptyCopy; the cast
    // does not check this.
    auto& form = static_cast<KLQFormDataRequest&>(other);
    form.postData_ = postData_;
    form.fileData_ = fileData_;
    form.postFormat_ = postFormat_;
    form.stringEncoding_ = stringEncoding_;
}

void KLQFormDataRequest::setPostValueForKey(const std::string& value, const std::string& key)
{
    setField(postData_, key, value);
    setRequestMethod("POST");
}

void KLQFormDataRequest::setDataWithFileNameAndContentTypeForKey(
    std::string data, std::string fileName, std::optional<std::string> contentType, const std::string& key)
{
    // Bytes held in memory; isPath is false, and the content type defaults to
    // application/octet-stream.
    setField(fileData_, key,
        FileRecord { std::move(data), false, contentType.value_or("application/octet-stream"), std::move(fileName) });
    setRequestMethod("POST");
}

void KLQFormDataRequest::setDataForKey(std::string data, const std::string& key)
{
    setDataWithFileNameAndContentTypeForKey(std::move(data), "file", std::nullopt, key);
}

bool KLQFormDataRequest::setFileWithFileNameAndContentTypeForKey(const std::filesystem::path& path,
    std::optional<std::string> fileName, std::optional<std::string> contentType, const std::string& key)
{
    std::error_code error;
    // A missing or non-regular file fails the request, and nothing is stored.
    if (!std::filesystem::is_regular_file(path, error)) {
        failWithError(KLQHTTPRequestError::make(
            KLQHTTPRequestError::InternalErrorWhileBuildingRequestType, "No file exists at " + path.string()));
        return false;
    }
    // The path is stored, not the contents. The content type comes from mimeTypeForFileAtPath and
    // the file name from the path's last part, unless given.
    setField(fileData_, key,
        FileRecord { path.string(), true, contentType.value_or(mimeTypeForFileAtPath(path)),
            fileName.value_or(path.filename().string()) });
    setRequestMethod("POST");
    return true;
}

bool KLQFormDataRequest::setFileForKey(const std::filesystem::path& path, const std::string& key)
{
    return setFileWithFileNameAndContentTypeForKey(path, std::nullopt, std::nullopt, key);
}

bool KLQFormDataRequest::buildPostBody()
{
    if (haveBuiltPostBody())
        return true;
    if (!postData_.empty() || !fileData_.empty()) {
        // Any file makes the body stream from disk.
        if (!fileData_.empty())
            setShouldStreamPostDataFromDisk(true);
        if (postFormat_ == URLEncodedPostFormat)
            buildURLEncodedPostBody();
        else
            buildMultipartFormDataPostBody();
    }
    // The base build runs even with no fields.
    return KLQHTTPRequest::buildPostBody();
}

void KLQFormDataRequest::buildURLEncodedPostBody()
{
    // Files cannot be URL-encoded, so the format switches to multipart, and stays so for later
    // builds.
    if (!fileData_.empty()) {
        postFormat_ = multipartFormDataPostFormat;
        buildMultipartFormDataPostBody();
        return;
    }
    addRequestHeaderValue("Content-Type", "application/x-www-form-urlencoded; charset=" + charsetName());
    std::string body;
    for (const auto& [name, value] : postData_) {
        if (!body.empty())
            body += "&";
        // The name "a b" with value "x&y" becomes a%20b=x%26y.
        body += encodeURL(name) + "=" + encodeURL(value);
    }
    appendPostString(body);
}

void KLQFormDataRequest::buildMultipartFormDataPostBody()
{
    boundary_ = chooseBoundary();
    addRequestHeaderValue("Content-Type", "multipart/form-data; charset=" + charsetName() + "; boundary=" + boundary_);
    // One value and one file give "--B", the value part, "\r\n--B\r\n", the file part, then
    // "\r\n--B--\r\n". Separators go only between parts.
    appendPostString("--" + boundary_ + "\r\n");
    const std::string separator = "\r\n--" + boundary_ + "\r\n";
    for (std::size_t i = 0; i < postData_.size(); ++i) {
        const auto& [name, value] = postData_[i];
        appendPostString("Content-Disposition: form-data; name=\"" + quotedParameter(name) + "\"\r\n\r\n");
        appendPostString(value);
        if (i + 1 < postData_.size() || !fileData_.empty())
            appendPostString(separator);
    }
    for (std::size_t i = 0; i < fileData_.size(); ++i) {
        const auto& [name, file] = fileData_[i];
        appendPostString("Content-Disposition: form-data; name=\"" + quotedParameter(name) + "\"; filename=\""
            + quotedParameter(file.fileName) + "\"\r\n");
        appendPostString("Content-Type: " + file.contentType + "; charset=" + charsetName() + "\r\n\r\n");
        // Path records are read from disk into the body; the others append their bytes.
        if (file.isPath)
            appendPostDataFromFile(file.data);
        else
            appendPostData(file.data);
        if (i + 1 < fileData_.size())
            appendPostString(separator);
    }
    appendPostString("\r\n--" + boundary_ + "--\r\n");
}

std::string KLQFormDataRequest::chooseBoundary() const
{
    // Random for every body, and again should a part happen to hold it (a file's contents are
    // not read for this: 128 random bits will not turn up by chance).
    for (;;) {
        // The fixed prefix plus 32 hex digits from 16 random bytes.
        std::string boundary = "0xKhTmLbOuNdArY-";
        static constexpr char digits[] = "0123456789abcdef";
        for (auto byte : platform::SecureRandom::bytes(16)) {
            boundary += digits[byte >> 4];
            boundary += digits[byte & 15];
        }
        auto holds = [&](const std::string& text) { return text.find(boundary) != std::string::npos; };
        bool clash = std::any_of(postData_.begin(), postData_.end(), [&](const auto& field) {
            return holds(field.first) || holds(field.second);
        }) || std::any_of(fileData_.begin(), fileData_.end(), [&](const auto& field) {
            return holds(field.first) || holds(field.second.fileName)
                || (!field.second.isPath && holds(field.second.data));
        });
        if (!clash)
            return boundary;
    }
}

void KLQFormDataRequest::appendPostString(const std::string& text)
{
    // Text the encoding cannot represent appends nothing.
    if (auto encoded = platform::StringEncoding::encode(text, stringEncoding_))
        appendPostData(*encoded);
}

std::string KLQFormDataRequest::charsetName() const
{
    // Falls back to utf-8 when the encoding has no IANA name.
    return platform::StringEncoding::ianaName(stringEncoding_).value_or("utf-8");
}

std::string KLQFormDataRequest::encodeURL(std::string_view text) const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    // A failed encoding gives an empty string, so the whole name or value encodes to nothing.
    for (unsigned char byte : platform::StringEncoding::encode(text, stringEncoding_).value_or("")) {
        // Only letters, digits, '-', '.' and '_' stay as they are; everything else is written in
        // uppercase hex. A space becomes %20, and UTF-8 'é' (C3 A9) becomes %C3%A9.
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_') {
            result += static_cast<char>(byte);
        } else {
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 15];
        }
    }
    return result;
}
