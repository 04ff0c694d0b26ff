#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// What a submitted form sends, before the web view decides whether to load it.
struct WebFormSubmission {
    std::string url;
    std::string method = "GET";
    std::string contentType;
    std::string body;
};

// Builds a form's submission from its fields as the page wrote the form: GET puts the fields in
// the query, POST sends them url-encoded or, when the form asks, as multipart form data.
class WebForm {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // `action` is already absolute; `boundary` separates multipart fields and must not occur in them.
    static WebFormSubmission submission(std::string action, std::string_view method, std::string_view enctype,
        const Fields& fields, std::string_view boundary);
    static std::string urlEncoded(const Fields& fields);
};

}
