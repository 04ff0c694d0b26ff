/*
 * Fetches one result row's thumbnail over a URL connection and stores it on the result.
 * startDownload sets the status to Fetching and opens the connection; the connection callbacks
 * collect bytes in activeDownload_, and finishing decodes them, sizes them for a row and passes
 * the row's index path to the delegate. Each failure ends with status Stopped, no buffered bytes
 * and no connection, so startDownload can be called again.
 */
#include "Classes/WebSearch/VKBingThumbnailDownloader.h"

#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/WebSearch/BingImageResult.h"
#include "Classes/WebSearch/IconDownloaderDelegate.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Graphics/BitmapContext.h"

#include <span>

std::shared_ptr<VKBingThumbnailDownloader> VKBingThumbnailDownloader::create(std::shared_ptr<BingImageResult> result,
    platform::IndexPath indexPath, std::weak_ptr<IconDownloaderDelegate> delegate)
{
    auto downloader = std::make_shared<VKBingThumbnailDownloader>();
    downloader->appRecord_ = std::move(result);
    downloader->indexPathInTableView_ = indexPath;
    downloader->delegate_ = std::move(delegate);
    return downloader;
}

void VKBingThumbnailDownloader::startDownload()
{
    mDownloadStatus_ = Fetching;
    activeDownload_.clear();
    // A missing result, a missing address or one that does not parse all end the same way: status
    // Stopped and no connection made.
    auto address = appRecord_ ? appRecord_->thumbnailURL() : std::nullopt;
    auto url = address ? platform::URL::parse(*address) : std::nullopt;
    if (!url) {
        stop();
        return;
    }
    // weak_from_this needs the downloader to be owned by a shared_ptr, as create makes it; the
    // connection gets only a weak reference to it.
    imageConnection_ = platform::URLConnection::create(platform::URLRequest(*url), weak_from_this());
    imageConnection_->start();
}

void VKBingThumbnailDownloader::cancelDownload()
{
    if (imageConnection_)
        imageConnection_->cancel();
    stop();
}

std::optional<platform::Image> VKBingThumbnailDownloader::thumbnailFromPicture(const platform::Image& picture)
{
    const platform::Size size = picture.size();
    // Only one side has to match, so 60 x 200 comes back unchanged; 120 x 90 is drawn into the 60
    // x 60 square.
    if (size.width == thumbnailSide || size.height == thumbnailSide)
        return picture;
    auto context = platform::BitmapContext::createImageContext({ thumbnailSide, thumbnailSide }, false, 1.0);
    // A context that cannot be made yields nothing, which the caller treats as a failed fetch.
    if (!context)
        return std::nullopt;
    context->drawImageInRect(picture, aspectFitRect(size.width, size.height, { 0, 0, thumbnailSide, thumbnailSide }));
    return context->makeImage();
}

void VKBingThumbnailDownloader::connectionDidReceiveData(platform::URLConnection& connection, std::string_view data)
{
    // Checked before appending, so the buffer never grows past maximumBytes; what came so far is
    // dropped.
    if (activeDownload_.size() + data.size() > maximumBytes) {
        connection.cancel();
        stop();
        return;
    }
    activeDownload_.append(data);
}

void VKBingThumbnailDownloader::connectionDidFinishLoading(platform::URLConnection&)
{
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(activeDownload_.data()), activeDownload_.size());
    auto picture = platform::Image::fromData(bytes);
    auto thumbnail = picture ? thumbnailFromPicture(*picture) : std::nullopt;
    activeDownload_.clear();
    imageConnection_.reset();
    // Bytes that are no picture are a failed fetch: the row keeps its placeholder.
    if (!thumbnail) {
        mDownloadStatus_ = Stopped;
        return;
    }
    mDownloadStatus_ = Done;
    appRecord_->setMThumbnailImage(*thumbnail);
    // The delegate is held weakly; if it is gone, the thumbnail still stays on the result.
    if (auto delegate = delegate_.lock())
        delegate->appImageDidLoad(indexPathInTableView_);
}

void VKBingThumbnailDownloader::connectionDidFailWithError(platform::URLConnection&, const platform::URLError&)
{
    stop();
}

// Only drops the connection; cancelDownload and the over-size path cancel it before calling this.
void VKBingThumbnailDownloader::stop()
{
    mDownloadStatus_ = Stopped;
    activeDownload_.clear();
    imageConnection_.reset();
}
