#pragma once

#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/UI/TableView.h"

#include <memory>
#include <string>

class BingImageResult;
class IconDownloaderDelegate;

// Fetches the thumbnail of one result row and keeps it on the result, 60 x 60 points at most.
// A failed or cancelled fetch leaves the row as it was and can be started again.
class VKBingThumbnailDownloader : public platform::URLConnectionDelegate,
                                  public std::enable_shared_from_this<VKBingThumbnailDownloader> {
public:
    enum Status : int { Fetching = 0, Stopped = 1, Done = 2 };
    static constexpr double thumbnailSide = 60.0;
    // A thumbnail is a few kilobytes; anything this large is no thumbnail.
    static constexpr std::size_t maximumBytes = 2u << 20;

    static std::shared_ptr<VKBingThumbnailDownloader> create(std::shared_ptr<BingImageResult> result,
        platform::IndexPath indexPath, std::weak_ptr<IconDownloaderDelegate> delegate);

    const std::shared_ptr<BingImageResult>& appRecord() const { return appRecord_; }
    void setAppRecord(std::shared_ptr<BingImageResult> result) { appRecord_ = std::move(result); }
    platform::IndexPath indexPathInTableView() const { return indexPathInTableView_; }
    void setIndexPathInTableView(platform::IndexPath path) { indexPathInTableView_ = path; }
    void setDelegate(std::weak_ptr<IconDownloaderDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& activeDownload() const { return activeDownload_; }
    const std::shared_ptr<platform::URLConnection>& imageConnection() const { return imageConnection_; }
    int mDownloadStatus() const { return mDownloadStatus_; }
    void setMDownloadStatus(int status) { mDownloadStatus_ = status; }

    void startDownload();
    void cancelDownload();

    // The picture as a row shows it: as it is when one side is exactly 60 points, else fitted
    // and centred in 60 x 60.
    static std::optional<platform::Image> thumbnailFromPicture(const platform::Image& picture);

    void connectionDidReceiveData(platform::URLConnection& connection, std::string_view data) override;
    void connectionDidFinishLoading(platform::URLConnection&) override;
    void connectionDidFailWithError(platform::URLConnection&, const platform::URLError&) override;

private:
    void stop();

    std::shared_ptr<BingImageResult> appRecord_;
    platform::IndexPath indexPathInTableView_;
    std::weak_ptr<IconDownloaderDelegate> delegate_;
    std::string activeDownload_;
    std::shared_ptr<platform::URLConnection> imageConnection_;
    int mDownloadStatus_ = Stopped;
};
