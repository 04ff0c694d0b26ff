/*
 * Assembles a bundle's parameters and sources from its member requests, in the order they were
 * added.
 */
#include "Classes/WebSearch/BingBundleRequest.h"

void BingBundleRequest::addRequest(std::shared_ptr<BingRequest> request)
{
    // A null request is ignored.
    if (!request)
        return;
    request->removeParentOptions();
    requests_.push_back(std::move(request));
}

std::optional<std::string> BingBundleRequest::requestOptions() const
{
    std::string options = BingRequest::requestOptions().value_or("");
    for (const auto& request : requests_)
        options += request->requestOptions().value_or("");
    return options;
}

std::optional<std::string> BingBundleRequest::sourceType() const
{
    std::optional<std::string> sources;
    for (const auto& request : requests_) {
        const auto source = request->sourceType();
        if (!source)
            continue;
        // Example: image, then a request without a source, then news gives "image+news".
        sources = sources ? *sources + "+" + *source : *source;
    }
    return sources;
}
