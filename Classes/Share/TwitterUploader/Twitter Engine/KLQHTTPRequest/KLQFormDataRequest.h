#pragma once

#include "KLQHTTPRequest.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A form post: text fields and files, sent URL-encoded or as multipart form data. Any file field
// makes it multipart, and the body is then written to a temporary file and streamed from it.
class KLQFormDataRequest : public KLQHTTPRequest {
public:
    static constexpr int multipartFormDataPostFormat = 0;
    static constexpr int URLEncodedPostFormat = 1;

    static std::shared_ptr<KLQFormDataRequest> requestWithURL(const std::string& url);

    // Each of these replaces an earlier field of the same name and makes the method "POST".
    void setPostValueForKey(const std::string& value, const std::string& key);
    void setDataWithFileNameAndContentTypeForKey(
        std::string data, std::string fileName, std::optional<std::string> contentType, const std::string& key);
    void setDataForKey(std::string data, const std::string& key);
    // A path that names no file (or a folder) fails the request at once; answers whether it did not.
    bool setFileWithFileNameAndContentTypeForKey(const std::filesystem::path& path, std::optional<std::string> fileName,
        std::optional<std::string> contentType, const std::string& key);
    bool setFileForKey(const std::filesystem::path& path, const std::string& key);

    int postFormat() const { return postFormat_; }
    void setPostFormat(int format) { postFormat_ = format; }
    std::uint32_t stringEncoding() const { return stringEncoding_; }
    void setStringEncoding(std::uint32_t encoding) { stringEncoding_ = encoding; }
    // The multipart boundary of the body built last.
    const std::string& boundary() const { return boundary_; }

    bool buildPostBody() override;
    // Every byte but letters, digits, "-", "." and "_" percent-escaped.
    // Percent-escapes the text in `stringEncoding`; a text the encoding cannot hold is empty.
    std::string encodeURL(std::string_view text) const;

protected:
    using KLQHTTPRequest::KLQHTTPRequest;
    void copySettingsTo(KLQHTTPRequest& other) const override;
    std::shared_ptr<KLQHTTPRequest> makeEmptyCopy() const override;

private:
    struct FileRecord {
        std::string data; // the bytes, or the path of the file whose contents are sent
        bool isPath = false;
        std::string contentType;
        std::string fileName;
    };

    void buildURLEncodedPostBody();
    void buildMultipartFormDataPostBody();
    void appendPostString(const std::string& text);
    std::string charsetName() const;
    std::string chooseBoundary() const;

    std::vector<std::pair<std::string, std::string>> postData_;
    std::vector<std::pair<std::string, FileRecord>> fileData_;
    int postFormat_ = URLEncodedPostFormat;
    std::uint32_t stringEncoding_ = UTF8StringEncoding;
    std::string boundary_;
};
