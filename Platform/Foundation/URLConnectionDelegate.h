#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class URLAuthenticationChallenge;
class URLConnection;
struct URLError;
struct URLRequest;
struct URLResponse;

// What a URL connection tells its delegate, on the run loop of the thread that started it. After
// the finish, a failure or a cancel nothing more comes.
class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;

    // The connection follows a redirect: `request` is where it goes next (address and method),
    // `redirectResponse` the answer that sent it there. The new request is already on its way;
    // cancelling now stops it before anything of it is told.
    virtual void connectionWillSendRequestRedirectResponse(
        URLConnection&, const URLRequest& /*request*/, const URLResponse& /*redirectResponse*/)
    {
    }
    virtual void connectionDidReceiveResponse(URLConnection&, const URLResponse&) { }
    virtual void connectionDidReceiveData(URLConnection&, std::string_view) { }
    virtual void connectionDidSendBodyData(
        URLConnection&, std::uint64_t /*written*/, std::uint64_t /*totalWritten*/, std::uint64_t /*totalExpected*/)
    {
    }
    // Unless overridden: the stored credentials on the first challenge, none after a refusal.
    virtual void connectionDidReceiveAuthenticationChallenge(URLConnection&, URLAuthenticationChallenge& challenge);
    virtual void connectionDidFinishLoading(URLConnection&) { }
    virtual void connectionDidFailWithError(URLConnection&, const URLError&) { }
};

}
