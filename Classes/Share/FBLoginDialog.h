#pragma once

#include "Classes/Share/FBDialog.h"
#include "Classes/Share/FBRequest.h"

// The sign-in: a token from "facebook.auth.createToken", the service's login page for it, and,
// once the page leads to the success address, the session from "facebook.auth.getSession". The
// session hears of the outcome (signed in, or not).
class FBLoginDialog : public FBDialog, public FBRequestDelegate {
public:
    explicit FBLoginDialog(std::shared_ptr<FBSession> session);

    void requestDidLoad(FBRequest& request, const XMLNode& result) override;
    void requestDidFailWithError(FBRequest& request, const FBError& error) override;

protected:
    void load() override;
    void pageDidSucceed(const platform::URL& url) override;
    const char* successPage() const override { return "/connect/login_success.html"; }
    const char* cancelPage() const override { return "/connect/login_failure.html"; }
    void didEndWithoutSuccess() override;

private:
    void call(const std::string& method, FormParameters params);

    std::shared_ptr<FBRequest> request_;
    std::string authToken_;
};
