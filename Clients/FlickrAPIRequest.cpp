/*
 * Builds signed GET, POST and multipart upload requests from the shared context, runs one
 * GDataCall at a time, and turns each answer into either the parsed <rsp> element or an error code
 * and message for the delegate. Both start and answered call shared_from_this, so a request must
 * be owned by a shared pointer before it calls the service.
 */
#include "Clients/FlickrAPIRequest.h"

#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/SecureRandom.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Foundation/URLError.h"

#include <cstdlib>

FlickrAPIRequest::FlickrAPIRequest(
    std::shared_ptr<FlickrAPIContext> context, std::weak_ptr<FlickrAPIRequestDelegate> delegate)
    : context_(std::move(context))
    , delegate_(std::move(delegate))
{
}

void FlickrAPIRequest::callAPIMethodWithGET(const std::string& method, FormParameters arguments)
{
    // Set before signing, so the method name is covered by api_sig.
    setParameter(arguments, "method", method);
    auto url = platform::URL::parse(addressWithQuery(context_->restURL(), context_->signedParameters(arguments)));
    if (!url) {
        // A bad address reaches the delegate within this call, before it returns.
        answered(std::nullopt, GDataError { platform::URLError::badURL, "The service's address is not valid." });
        return;
    }
    start(platform::URLRequest(*url));
}

void FlickrAPIRequest::callAPIMethodWithPOST(const std::string& method, FormParameters arguments)
{
    setParameter(arguments, "method", method);
    auto url = platform::URL::parse(context_->restURL());
    if (!url) {
        answered(std::nullopt, GDataError { platform::URLError::badURL, "The service's address is not valid." });
        return;
    }
    platform::URLRequest request(*url);
    request.method = "POST";
    request.headerFields.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // The same signed parameters as the GET form, sent as a form-encoded body instead of a query.
    request.body = formEncoded(context_->signedParameters(arguments));
    start(std::move(request));
}

void FlickrAPIRequest::uploadImage(const std::string& jpeg, const std::string& filename, FormParameters arguments)
{
    auto url = platform::URL::parse(context_->uploadURL());
    if (!url) {
        answered(std::nullopt, GDataError { platform::URLError::badURL, "The service's address is not valid." });
        return;
    }
    // Sixteen random bytes make the boundary unlikely to occur in the picture, which is not
    // searched for it.
    const std::string boundary = "Pelmo" + platform::Digest::hex(platform::SecureRandom::bytes(16));
    std::string body;
    // Each signed argument becomes its own part; the picture is added last and is not covered by
    // the signature.
    for (const auto& [name, value] : context_->signedParameters(arguments))
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"" + filename
        + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--" + boundary + "--\r\n";
    platform::URLRequest request(*url);
    request.method = "POST";
    request.headerFields.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = std::move(body);
    start(std::move(request));
}

void FlickrAPIRequest::cancel()
{
    // Taking call_ first makes isRunning false before the cancel, and the cancelled call drops its
    // completion, so answered does not run for it.
    if (auto call = std::move(call_))
        call->cancel();
}

void FlickrAPIRequest::start(platform::URLRequest request)
{
    // Only one call runs at a time; the call it replaces never answers.
    cancel();
    // A weak capture keeps the running call from holding the request alive.
    std::weak_ptr<FlickrAPIRequest> weak = shared_from_this();
    call_ = GDataCall::start(std::move(request), [weak](std::optional<GDataAnswer> answer, std::optional<GDataError> error) {
        if (auto self = weak.lock())
            self->answered(std::move(answer), std::move(error));
    });
}

FlickrAPIRequest::Outcome FlickrAPIRequest::readAnswer(const std::string& body)
{
    std::string why;
    auto root = XMLNode::parse(body, &why);
    if (!root || root->localName() != "rsp")
        return { std::nullopt, platform::URLError::badServerResponse, root ? "The answer is not a response." : why };
    // A missing or non-"ok" stat takes the code and message of <err>; without <err>, or with a
    // non-numeric code, the code is 0.
    if (root->attribute("stat").value_or("") != "ok") {
        const XMLNode* err = root->child("err");
        return { std::nullopt, err ? std::atoi(err->attribute("code").value_or("0").c_str()) : 0,
            err ? err->attribute("msg").value_or("") : "" };
    }
    return { std::move(root), 0, "" };
}

void FlickrAPIRequest::answered(std::optional<GDataAnswer> answer, std::optional<GDataError> error)
{
    // Held because the delegate may drop its last reference to this request during the callback.
    auto keep = shared_from_this();
    // Cleared first, so the delegate sees isRunning false and may start another call from its
    // callback.
    call_.reset();
    auto delegate = delegate_.lock();
    // Without a delegate the answer is dropped.
    if (!delegate)
        return;
    if (error) {
        delegate->flickrAPIRequestDidFailWithError(*this, error->code, error->description);
        return;
    }
    auto outcome = readAnswer(answer->body);
    if (!outcome.response) {
        delegate->flickrAPIRequestDidFailWithError(*this, outcome.code, outcome.message);
        return;
    }
    delegate->flickrAPIRequestDidCompleteWithResponse(*this, *outcome.response);
}
