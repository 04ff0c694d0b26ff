#pragma once

#include "Classes/Share/FBDialog.h"

// The service's page that asks the signed-in user to grant the application one extended
// permission ("video_upload").
class FBPermissionDialog : public FBDialog {
public:
    FBPermissionDialog(std::shared_ptr<FBSession> session, std::string permission);

    const std::string& permission() const { return permission_; }

protected:
    void load() override;
    void pageDidSucceed(const platform::URL& url) override;
    const char* successPage() const override { return "/connect/permission_success.html"; }
    const char* cancelPage() const override { return "/connect/permission_cancel.html"; }

private:
    std::string permission_;
};
