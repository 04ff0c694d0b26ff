/*
 * Wraps one URL connection and collects its response and body into a single completion. The call
 * holds itself through self_ until it finishes or is cancelled. finish and cancel both go through
 * letGo, which empties every held member under the mutex, so the completion runs at most once and
 * progress stops after either.
 */
#include "Clients/GDataCall.h"

#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"

#include <utility>

std::shared_ptr<GDataCall> GDataCall::start(platform::URLRequest request, Completion completion, Progress progress)
{
    auto call = std::make_shared<GDataCall>(std::move(completion), std::move(progress));
    auto connection = platform::URLConnection::create(std::move(request), call);
    {
        std::lock_guard lock(call->mutex_);
        // Set before the connection starts, so a callback that arrives at once finds both in
        // place.
        call->self_ = call;
        call->connection_ = connection;
    }
    connection->start();
    return call;
}

GDataCall::GDataCall(Completion completion, Progress progress)
    : completion_(std::move(completion))
    , progress_(std::move(progress))
{
}

void GDataCall::cancel()
{
    const Held held = letGo();
    if (held.connection)
        held.connection->cancel();
}

GDataCall::Held GDataCall::letGo()
{
    std::lock_guard lock(mutex_);
    // A second caller gets empty members, so whichever of cancel and finish comes first wins and
    // the other does nothing.
    return Held { std::exchange(self_, nullptr), std::exchange(completion_, nullptr), std::exchange(progress_, nullptr),
        std::exchange(connection_, nullptr) };
}

void GDataCall::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response)
{
    // Each response starts a fresh, empty body.
    answer_ = GDataAnswer { response, {} };
}

void GDataCall::connectionDidReceiveData(platform::URLConnection& connection, std::string_view data)
{
    // Data that comes before any response is ignored.
    if (!answer_)
        return;
    // Checked before appending, so the body never grows past maximumAnswerBytes.
    if (answer_->body.size() + data.size() > maximumAnswerBytes) {
        connection.cancel();
        finish(std::nullopt, GDataError { platform::URLError::badServerResponse, "The answer is too large." });
        return;
    }
    answer_->body.append(data);
}

void GDataCall::connectionDidSendBodyData(
    platform::URLConnection&, std::uint64_t, std::uint64_t totalWritten, std::uint64_t)
{
    // A copy, so that a cancel meanwhile cannot destroy the function while it runs.
    Progress progress;
    {
        std::lock_guard lock(mutex_);
        progress = progress_;
    }
    if (progress)
        progress(totalWritten);
}

void GDataCall::connectionDidFinishLoading(platform::URLConnection&)
{
    // Finishing without any response counts as a failure.
    if (!answer_) {
        finish(std::nullopt, GDataError { platform::URLError::badServerResponse, "The service did not answer." });
        return;
    }
    finish(std::move(answer_), std::nullopt);
}

void GDataCall::connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error)
{
    finish(std::nullopt, GDataError { error.code, error.description });
}

void GDataCall::finish(std::optional<GDataAnswer> answer, std::optional<GDataError> error)
{
    const Held held = letGo();
    // The completion runs outside the lock; when held goes out of scope it may release the last
    // reference, so the call can be destroyed as finish returns.
    if (held.completion)
        held.completion(std::move(answer), std::move(error));
}
