#pragma once

#include "Classes/Share/NXUploadService.h"

// Who hears how an upload request goes; every call comes on the main thread.
class NXUploadManagerDelegate {
public:
    virtual ~NXUploadManagerDelegate() = default;
    virtual void requestDidStart() { }
    virtual void requestDidEnd() { }
    virtual void requestDidErrorOccured(const NXUploadErrorReport&) { }
    virtual void requestDidCancel() = 0;
};
