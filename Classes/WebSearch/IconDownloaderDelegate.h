#pragma once

#include "Platform/UI/TableView.h"

// Who hears that a row's thumbnail has arrived.
class IconDownloaderDelegate {
public:
    virtual ~IconDownloaderDelegate() = default;

    virtual void appImageDidLoad(platform::IndexPath indexPath) = 0;
};
