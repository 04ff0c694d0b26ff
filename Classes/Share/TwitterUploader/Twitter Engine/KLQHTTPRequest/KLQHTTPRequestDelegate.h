#pragma once

#include <memory>

class KLQHTTPRequest;

// Told that a request started, finished or failed, and asked for credentials. A request calls only
// what the delegate overrides; the defaults do nothing.
class KLQHTTPRequestDelegate {
public:
    virtual ~KLQHTTPRequestDelegate() = default;
    virtual void requestStarted(const std::shared_ptr<KLQHTTPRequest>&) { }
    virtual void requestFinished(const std::shared_ptr<KLQHTTPRequest>&) { }
    virtual void requestFailed(const std::shared_ptr<KLQHTTPRequest>&) { }
    // Answered by setting credentials and calling retryUsingSuppliedCredentials, or by
    // cancelAuthentication. Answers whether the delegate takes the question.
    virtual bool authenticationNeededForRequest(const std::shared_ptr<KLQHTTPRequest>&) { return false; }
    virtual bool proxyAuthenticationNeededForRequest(const std::shared_ptr<KLQHTTPRequest>&) { return false; }
};

// A callback of the delegate chosen by the caller (didStartSelector and its two siblings).
using KLQHTTPRequestSelector = void (KLQHTTPRequestDelegate::*)(const std::shared_ptr<KLQHTTPRequest>&);
