#include "Clients/GDataCall.h"

#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"

std::shared_ptr<GDataCall> GDataCall::start(platform::URLRequest request, Completion completion, Progress progress)
{
    auto call = std::make_shared<GDataCall>(std::move(completion), std::move(progress));
    call->self_ = call;
    call->connection_ = platform::URLConnection::create(std::move(request), call);
    call->connection_->start();
    return call;
}

GDataCall::GDataCall(Completion completion, Progress progress)
    : completion_(std::move(completion))
    , progress_(std::move(progress))
{
}

void GDataCall::cancel()
{
    if (connection_)
        connection_->cancel();
    connection_.reset();
    completion_ = nullptr;
    progress_ = nullptr;
    self_.reset();
}

void GDataCall::connectionDidReceiveResponse(platform::URLConnection&, const platform::URLResponse& response)
{
    answer_ = GDataAnswer { response, {} };
}

void GDataCall::connectionDidReceiveData(platform::URLConnection& connection, std::string_view data)
{
    if (!answer_)
        return;
    if (answer_->body.size() + data.size() > maximumAnswerBytes) {
        connection.cancel();
        finish(std::nullopt, GDataError { platform::URLError::badServerResponse, "The answer is too large." });
        return;
    }
    answer_->body.append(data);
}

void GDataCall::connectionDidSendBodyData(platform::URLConnection&, std::uint64_t, std::uint64_t totalWritten, std::uint64_t)
{
    if (progress_)
        progress_(totalWritten);
}

void GDataCall::connectionDidFinishLoading(platform::URLConnection&)
{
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
    auto keep = self_;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    progress_ = nullptr;
    connection_.reset();
    self_.reset();
    if (completion)
        completion(std::move(answer), std::move(error));
}
