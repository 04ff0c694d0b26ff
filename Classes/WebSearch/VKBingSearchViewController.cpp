/*
 * Drives an image search screen. A search bar sends paged image requests, answers are appended to
 * a list of picture results, thumbnails load lazily for the visible rows, and choosing a row
 * downloads the full picture, stores it in the library and opens the editor. State lives in
 * mResults_ (every picture listed so far), mResponse_ (the latest page, which decides whether a
 * "Show More Results" row follows), a map of thumbnail downloaders keyed by row, and the fields of
 * a single full-size download. Results, the latest response and the search term are archived
 * whenever the screen disappears.
 */
#include "Classes/WebSearch/VKBingSearchViewController.h"

#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/Model/LibraryPhotoImport.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/WebSearch/Bing.h"
#include "Classes/WebSearch/BingImageRequest.h"
#include "Classes/WebSearch/BingImageResult.h"
#include "Classes/WebSearch/BingResponse.h"
#include "Classes/WebSearch/VKBingThumbnailDownloader.h"
#include "Classes/WebSearch/VKBingView.h"
#include "Classes/WebSearch/WebPictureImport.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/Foundation/URLError.h"
#include "Platform/Foundation/URLResponse.h"
#include "Platform/Foundation/WeakCallback.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/BarButtonItem.h"
#include "Platform/UI/BundleImages.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/TableViewCell.h"

#include <charconv>
#include <cstdio>
#include <span>

namespace {

constexpr double rowHeight = 60.0;
constexpr double downloadTimeout = 60.0;
const platform::Rect progressFrame { 38, 15, 200, 26 };
const std::string cellIdentifier = "MyIdentifier";
const std::string showMoreText = "        Show More Results";

platform::Application& application()
{
    return platform::Application::shared();
}

// "1200 x 900 • 2.00 kB • jpeg": the type without its leading "image/".
std::string detailText(const BingImageResult& result)
{
    char numbers[96];
    // The file size is shown in kB with two decimals: 2048 bytes gives "2.00 kB".
    std::snprintf(numbers, sizeof numbers, "%u x %u \xE2\x80\xA2 %.2f kB \xE2\x80\xA2 ", result.width(),
        result.height(), result.fileSize() / 1024.0);
    auto type = result.contentType();
    // substr(6) drops "image/", so "image/jpeg" gives "jpeg". A type of six characters or fewer,
    // or no type, adds nothing.
    return numbers + (type && type->size() > 6 ? type->substr(6) : std::string());
}

}

std::shared_ptr<VKBingSearchViewController> VKBingSearchViewController::initWithNibNameBundle()
{
    return std::make_shared<VKBingSearchViewController>();
}

std::shared_ptr<VKBingSearchViewController> VKBingSearchViewController::initWithCoder(const platform::Value& archived)
{
    const platform::Dictionary* archive = archived.dictionary();
    // An archive without "results" counts as no saved session and gives null.
    if (!archive || !archive->contains("results"))
        return nullptr;
    auto screen = initWithNibNameBundle();
    if (const platform::Array* results = archive->get("results").array())
        for (const auto& entry : *results)
            if (auto result = std::dynamic_pointer_cast<BingImageResult>(BingResult::initWithCoder(entry)))
                screen->mResults_.push_back(result);
    // A missing or unreadable response leaves mResponse_ null, which hides the more row.
    screen->mResponse_ = BingResponse::initWithCoder(archive->get("response"));
    if (const std::string* term = archive->get("SearchTerm").string())
        screen->mSearchTerm_ = *term;
    return screen;
}

platform::Dictionary VKBingSearchViewController::encodeWithCoder() const
{
    platform::Array results;
    for (const auto& result : mResults_)
        results.emplace_back(result->encodeWithCoder());
    platform::Dictionary archive;
    archive.set("results", platform::Value(std::move(results)));
    // An absent response or term is left out, and initWithCoder then leaves it unset.
    if (mResponse_)
        archive.set("response", platform::Value(mResponse_->encodeWithCoder()));
    if (mSearchTerm_)
        archive.set("SearchTerm", platform::Value(*mSearchTerm_));
    return archive;
}

std::filesystem::path VKBingSearchViewController::bingSessionPath()
{
    return platform::Paths::documentsDirectory() / "bingSession.file";
}

std::shared_ptr<VKBingSearchViewController> VKBingSearchViewController::self()
{
    // Requires the screen to be owned by a shared_ptr, as the factories return it; loadView and
    // every delegate hand-off depend on this.
    return std::static_pointer_cast<VKBingSearchViewController>(shared_from_this());
}

// Screen life.

void VKBingSearchViewController::loadView()
{
    auto root = VKBingView::create({ 0, 0, 320, VKBingView::maximumHeight });
    root->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    mSeachBar_ = platform::SearchBar::create({ 0, 0, 320, 44 });
    mSeachBar_->setAccessibilityLabel("Picture Search");
    mSeachBar_->setDelegate(self());
    // The table starts under the 44-point search bar and fills the rest of the maximum height.
    mTableView_ = platform::TableView::create({ 0, 44, 320, VKBingView::maximumHeight - 44 });
    mTableView_->setAccessibilityLabel("Pictures Found");
    mTableView_->setDataSource(self());
    mTableView_->setDelegate(self());
    root->addSubview(mTableView_);
    root->addSubview(mSeachBar_);
    setView(root);
}

void VKBingSearchViewController::viewDidLoad()
{
    application().setStatusBarStyle(platform::StatusBarStyle::Default);
    application().setStatusBarHidden(false, platform::StatusBarAnimation::Fade);
    mSeachBar_->setPlaceholder(platform::localizedString("Bing Image Search"));
    setTitle(platform::localizedString("Bing"));
    // The search client is made here, and searchPage uses it unchecked, so searches need
    // viewDidLoad to have run.
    mBing_ = Bing::initWithApplicationID(Bing::applicationID());
    imageDownloadsInProgress_.clear();
    mTableView_->setRowHeight(rowHeight);
    // A restored session puts its term back in the bar, or the query the service reported when no
    // term was saved.
    if (mResponse_ && mResponse_->query())
        mSeachBar_->setText(mSearchTerm_.value_or(*mResponse_->query()));
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    mDoneButton_ = platform::BarButtonItem::withTitle(platform::localizedString("Done"),
        platform::BarButtonItemStyle::Done, platform::weakCallback(self(), &VKBingSearchViewController::done));
    navigationItem().rightBarButtonItem = mDoneButton_;
    mTableView_->reloadData();
}

void VKBingSearchViewController::viewWillAppear(bool)
{
    application().setStatusBarHidden(false);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
    view()->layoutSubviews();
    // Allows thumbnail loading again after stopThumbnailDownloadsForever, for example when coming
    // back from the editor.
    mStopThumbDownload_ = false;
}

void VKBingSearchViewController::viewDidAppear(bool)
{
    for (auto& [path, downloader] : imageDownloadsInProgress_)
        downloader->setDelegate(self());
    loadImagesForOnscreenRows();
}

void VKBingSearchViewController::viewDidDisappear(bool)
{
    // Saved on every disappearance, including when the editor is pushed, so initWithCoder can
    // later rebuild the list.
    if (!platform::PropertyList::writeFile(bingSessionPath(), platform::Value(encodeWithCoder())))
        platform::log("The web search could not be saved to %s", bingSessionPath().c_str());
}

void VKBingSearchViewController::viewDidUnload()
{
    // Views are dropped here; loadView makes new ones, and the callbacks below check mTableView_
    // before using it.
    mTableView_.reset();
    mSeachBar_.reset();
}

void VKBingSearchViewController::didReceiveMemoryWarning()
{
    ViewController::didReceiveMemoryWarning();
    stopThumbnailDownloads();
}

// Searching.

void VKBingSearchViewController::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    // Pending thumbnails are stopped and forgotten, since their row keys would point at results of
    // the new search.
    stopThumbnailDownloads();
    imageDownloadsInProgress_.clear();
    bar.resignFirstResponder();
    mResponse_.reset();
    mResults_.clear();
    // A new search starts at offset 0 with mResults_ empty, so its answer replaces the list
    // instead of extending it.
    searchPage(bar.text(), 0);
    mSearchTerm_ = bar.text();
    application().setNetworkActivityIndicatorVisible(true);
    mTableView_->setContentOffset({ 0, 0 }, true);
}

void VKBingSearchViewController::searchBarTextDidChange(platform::SearchBar&, const std::string& text)
{
    application().setNetworkActivityIndicatorVisible(false);
    // Clearing the bar cancels any search still running.
    if (text.empty() && mBing_)
        mBing_->cancelRequest();
}

void VKBingSearchViewController::searchPage(const std::string& query, std::uint32_t offset)
{
    BingImageRequest request;
    request.setCount(pageSize);
    request.setOffset(offset);
    mBing_->search(query, request, self());
}

void VKBingSearchViewController::receiveBingResponse(
    const std::shared_ptr<BingResponse>& response, const BingError* error)
{
    application().setNetworkActivityIndicatorVisible(false);
    // An error leaves the list and mResponse_ as they were.
    if (error) {
        handleSearchQueryError(*error);
    } else if (mResults_.empty() && (!response || response->total() == 0)) {
        showAlert("", platform::localizedString("No matches found"));
    } else if (response) {
        for (const auto& result : response->results())
            if (auto picture = std::dynamic_pointer_cast<BingImageResult>(result))
                mResults_.push_back(picture);
        mResponse_ = response;
    }
    // The table may be gone after viewDidUnload.
    if (mTableView_)
        mTableView_->reloadData();
}

void VKBingSearchViewController::handleSearchQueryError(const BingError& error)
{
    showAlert("", error.description);
}

// The list.

bool VKBingSearchViewController::hasMoreResults() const
{
    // More results exist when the total reaches past the end of the latest page. The sum is taken
    // in 64 bits so offset plus pageSize cannot wrap.
    return mResponse_
        && static_cast<std::uint64_t>(mResponse_->total()) > std::uint64_t { mResponse_->offset() } + pageSize;
}

int VKBingSearchViewController::rowCount() const
{
    // The extra row is the "Show More Results" row, placed after every picture.
    return static_cast<int>(mResults_.size()) + (hasMoreResults() ? 1 : 0);
}

int VKBingSearchViewController::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return rowCount();
}

std::shared_ptr<platform::TableViewCell> VKBingSearchViewController::tableViewCellForRowAtIndexPath(
    platform::TableView& tableView, platform::IndexPath path)
{
    // With no pictures listed, the only possible row is the more row, which gets a plain cell with
    // no text set here.
    if (mResults_.empty()) {
        if (auto reused = tableView.dequeueReusableCellWithIdentifier(cellIdentifier))
            return reused;
        auto cell = platform::TableViewCell::create(platform::TableViewCellStyle::Subtitle, cellIdentifier);
        cell->detailTextLabel()->setTextAlignment(platform::TextAlignment::Center);
        cell->setSelectedBackgroundView(nullptr);
        return cell;
    }
    return resultCell(tableView, path);
}

std::shared_ptr<platform::TableViewCell> VKBingSearchViewController::resultCell(
    platform::TableView& tableView, platform::IndexPath path)
{
    auto cell = tableView.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell)
        cell = platform::TableViewCell::create(platform::TableViewCellStyle::Subtitle, cellIdentifier);
    // Set again because the empty-list path centers this label, and cells are reused across both
    // paths.
    cell->detailTextLabel()->setTextAlignment(platform::TextAlignment::Left);
    if (path.row >= static_cast<int>(mResults_.size())) {
        cell->textLabel()->setText(showMoreText);
        cell->detailTextLabel()->setText("");
        // The image is cleared because a reused cell may still show an earlier thumbnail.
        cell->imageView()->setImage(std::nullopt);
        cell->setNeedsLayout();
        return cell;
    }
    const auto& result = mResults_[static_cast<std::size_t>(path.row)];
    cell->textLabel()->setText(result->title().value_or(""));
    cell->detailTextLabel()->setText(detailText(*result));
    if (result->mThumbnailImage()) {
        cell->imageView()->setImage(result->mThumbnailImage());
    } else {
        cell->imageView()->setImage(platform::BundleImages::named("Bing60X60.png"));
        // Downloads start only while the table is still; rows passed during a scroll wait for
        // loadImagesForOnscreenRows when the scroll ends.
        if (!tableView.isDragging() && !tableView.isDecelerating())
            startIconDownload(result, path);
    }
    cell->setNeedsLayout();
    return cell;
}

void VKBingSearchViewController::tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath path)
{
    if (path.row >= 0 && path.row < static_cast<int>(mResults_.size()))
        takePicture(mResults_[static_cast<std::size_t>(path.row)]);
    else if (path.row == static_cast<int>(mResults_.size()) && hasMoreResults())
        showMoreResults();
}

void VKBingSearchViewController::showMoreResults()
{
    stopThumbnailDownloads();
    // mResponse_ is set whenever the more row exists. The next page starts pageSize past the
    // latest offset, and its pictures are appended because mResults_ is not cleared.
    searchPage(mResponse_->query().value_or(""), mResponse_->offset() + pageSize);
}

// Lazy thumbnails.

void VKBingSearchViewController::startIconDownload(
    const std::shared_ptr<BingImageResult>& result, platform::IndexPath indexPath)
{
    // One downloader per row. A stopped one is restarted instead of replaced, and one still
    // running is left alone.
    auto kept = imageDownloadsInProgress_.find(indexPath);
    if (kept != imageDownloadsInProgress_.end()) {
        if (kept->second->mDownloadStatus() == VKBingThumbnailDownloader::Stopped)
            kept->second->startDownload();
        return;
    }
    auto downloader = VKBingThumbnailDownloader::create(result, indexPath, self());
    // Stored before it starts, so a thumbnail that arrives at once finds its entry in the map.
    imageDownloadsInProgress_[indexPath] = downloader;
    downloader->startDownload();
}

void VKBingSearchViewController::loadImagesForOnscreenRows()
{
    if (mResults_.empty() || !mTableView_)
        return;
    for (const auto& cell : mTableView_->visibleCells()) {
        auto path = mTableView_->indexPathForCell(*cell);
        // Rows without a path and the more row are skipped.
        if (!path || path->row >= static_cast<int>(mResults_.size()))
            continue;
        const auto& result = mResults_[static_cast<std::size_t>(path->row)];
        if (!result->mThumbnailImage())
            startIconDownload(result, *path);
    }
}

void VKBingSearchViewController::appImageDidLoad(platform::IndexPath indexPath)
{
    auto kept = imageDownloadsInProgress_.find(indexPath);
    // A row that is no longer tracked, because a new search cleared the map, is ignored.
    if (kept == imageDownloadsInProgress_.end() || !mTableView_)
        return;
    // Rows off screen give no cell; resultCell picks up their thumbnail when they scroll back in.
    if (auto cell = mTableView_->cellForRowAtIndexPath(kept->second->indexPathInTableView())) {
        cell->imageView()->setImage(kept->second->appRecord()->mThumbnailImage());
        cell->setNeedsLayout();
    }
}

void VKBingSearchViewController::stopThumbnailDownloads()
{
    // Cancels the downloads but keeps them in the map with their delegate, so startIconDownload
    // can restart them.
    for (auto& [path, downloader] : imageDownloadsInProgress_)
        downloader->cancelDownload();
}

void VKBingSearchViewController::stopThumbnailDownloadsForever()
{
    // The flag blocks thumbnail loading on scrolls until viewWillAppear or a failed store clears
    // it. Dropping the delegates keeps late thumbnails from reaching the screen.
    mStopThumbDownload_ = true;
    for (auto& [path, downloader] : imageDownloadsInProgress_) {
        downloader->cancelDownload();
        downloader->setDelegate({});
    }
}

void VKBingSearchViewController::scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate)
{
    // When the drag ends with momentum, scrollViewDidEndDecelerating does the loading instead.
    if (!willDecelerate && !mStopThumbDownload_)
        loadImagesForOnscreenRows();
}

void VKBingSearchViewController::scrollViewDidEndDecelerating(platform::ScrollView&)
{
    if (!mStopThumbDownload_)
        loadImagesForOnscreenRows();
}

// Taking a picture.

void VKBingSearchViewController::takePicture(const std::shared_ptr<BingImageResult>& result)
{
    // Thumbnails pause during the download; stopDowloading resumes them if the user cancels.
    stopThumbnailDownloads();
    application().setNetworkActivityIndicatorVisible(false);
    mDownloadMediaContentType_ = result->contentType();
    // Clamped to INT32_MAX to fit the 32-bit field. It serves as the progress total until the
    // server sends a length.
    mTotalDownloadBytes_ = static_cast<std::int32_t>(std::min<std::uint32_t>(result->fileSize(), INT32_MAX));
    startDownloadImageWithURL(result->mediaUrl().value_or(""));
}

void VKBingSearchViewController::startDownloadImageWithURL(const std::string& address)
{
    auto url = platform::URL::parse(address);
    if (!url) {
        // A bad address gets no connection and no progress alert; failDownload only shows the
        // error.
        failDownload(platform::URLError::withCode(platform::URLError::badURL).description);
        return;
    }
    platform::URLRequest request(*url);
    // The picture download gives up after 60 seconds.
    request.timeoutInterval = downloadTimeout;
    mDownloadConnection_ = platform::URLConnection::create(std::move(request), self());
    // The buffer is cleared and the progress alert shown before starting, so the first data lands
    // in an empty buffer under a visible bar.
    mDownloadData_.clear();
    displayDownloadProgress();
    mDownloadConnection_->start();
}

void VKBingSearchViewController::displayDownloadProgress()
{
    mDownloadProgressView_ = platform::ProgressView::create(platform::ProgressViewStyle::Bar, progressFrame);
    mDownloadProgressView_->setProgress(0);
    // The alert's tag lets alertViewClickedButtonAtIndex tell it apart; the other alerts are made
    // without a delegate.
    mCancelAlertView_ = platform::AlertView::create("", "", self(), platform::localizedString("Cancel"));
    mCancelAlertView_->addContentView(mDownloadProgressView_);
    mCancelAlertView_->setTag(progressAlertTag);
    mCancelAlertView_->show();
}

void VKBingSearchViewController::removeDownloadProgress()
{
    if (mCancelAlertView_)
        mCancelAlertView_->dismissWithClickedButtonIndex(0, false);
    mCancelAlertView_.reset();
    mDownloadProgressView_.reset();
}

void VKBingSearchViewController::cleanUpDownload()
{
    removeDownloadProgress();
    // Every way a download ends, whether finished, failed or cancelled, passes through here.
    mDownloadConnection_.reset();
    mDownloadData_.clear();
}

void VKBingSearchViewController::stopDowloading()
{
    if (mDownloadConnection_)
        mDownloadConnection_->cancel();
    cleanUpDownload();
    // Thumbnails paused by takePicture resume unless the screen has stopped them for good.
    if (!mStopThumbDownload_)
        loadImagesForOnscreenRows();
}

void VKBingSearchViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int)
{
    if (alert.tag() == progressAlertTag)
        stopDowloading();
}

void VKBingSearchViewController::connectionDidReceiveResponse(
    platform::URLConnection& connection, const platform::URLResponse& response)
{
    application().setNetworkActivityIndicatorVisible(false);
    std::int64_t length = 0;
    // A missing or unreadable header leaves length at 0, which keeps the file size from the search
    // result as the estimate.
    if (auto field = response.headerField("Content-Length"))
        std::from_chars(field->data(), field->data() + field->size(), length);
    // Refused before any byte is kept when the server announces more than maximumPictureBytes.
    if (length > maximumPictureBytes) {
        connection.cancel();
        failDownload(platform::localizedString("The picture is too large to download."));
        return;
    }
    // A known length replaces the search result's file size as the progress total.
    if (length > 0)
        mTotalDownloadBytes_ = static_cast<std::int32_t>(length);
    // Each response restarts the buffer and the bar.
    mDownloadData_.clear();
    if (mDownloadProgressView_)
        mDownloadProgressView_->setProgress(0);
}

void VKBingSearchViewController::connectionDidReceiveData(platform::URLConnection& connection, std::string_view data)
{
    // Also checked on every chunk, because the header may be missing or may understate the size.
    if (static_cast<std::int64_t>(mDownloadData_.size() + data.size()) > maximumPictureBytes) {
        connection.cancel();
        failDownload(platform::localizedString("The picture is too large to download."));
        return;
    }
    mDownloadData_.append(data);
    if (mDownloadProgressView_ && mTotalDownloadBytes_ > 0)
        mDownloadProgressView_->setProgress(static_cast<float>(mDownloadData_.size()) / mTotalDownloadBytes_);
}

void VKBingSearchViewController::connectionDidFailWithError(platform::URLConnection&, const platform::URLError& error)
{
    failDownload(error.description);
}

void VKBingSearchViewController::connectionDidFinishLoading(platform::URLConnection&)
{
    // The whole body is decoded at once; data that is not an image ends in the "does not exist"
    // alert.
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(mDownloadData_.data()), mDownloadData_.size());
    auto picture = platform::Image::fromData(bytes);
    if (picture)
        storePicture(*picture);
    else
        showAlert("", platform::localizedString("This image does not exist"));
    application().setNetworkActivityIndicatorVisible(false);
    cleanUpDownload();
}

void VKBingSearchViewController::storePicture(const platform::Image& picture)
{
    // Touches are ignored while the picture is prepared. Thumbnails stop for good because the
    // editor is about to cover the screen.
    application().beginIgnoringInteractionEvents();
    stopThumbnailDownloadsForever();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    auto prepared = WebPictureImport::preparedPicture(picture, mDownloadMediaContentType_, isVideoCaptureAvailable());
    application().endIgnoringInteractionEvents();
    // Nothing is added when preparation gives nothing.
    auto mediaId = prepared ? LibraryPhotoImport::addPhotoWithFiles(*prepared) : std::nullopt;
    if (!mediaId) {
        // Nothing was stored: the search stays as it was, with its thumbnails loading again.
        if (auto navigation = navigationController())
            navigation->setNavigationBarHidden(false, false);
        mStopThumbDownload_ = false;
        showAlert("", platform::localizedString("The picture could not be added to the library."));
        return;
    }
    auto editor = VKEditController::create();
    editor->preProcessPhoto(*mediaId);
    // Tells the editor it was opened from the web search.
    editor->setMParentNavigator(VKEditParentWebSearch);
    if (auto navigation = navigationController())
        navigation->pushViewController(editor, true);
}

void VKBingSearchViewController::failDownload(const std::string& description)
{
    cleanUpDownload();
    // Cleanup comes first, so the progress alert is gone before the error shows.
    showAlert(platform::localizedString("Download Error"), description);
}

void VKBingSearchViewController::showAlert(const std::string& title, const std::string& message)
{
    // Made without a delegate, so these alerts never reach alertViewClickedButtonAtIndex.
    platform::AlertView::create(title, message, {}, platform::localizedString("OK"))->show();
}

// Leaving.

void VKBingSearchViewController::done()
{
    application().setNetworkActivityIndicatorVisible(false);
    application().setStatusBarHidden(true, platform::StatusBarAnimation::Fade);
    // Downloaders are detached before dismissal so none calls back into a closing screen.
    stopThumbnailDownloadsForever();
    if (mBing_)
        mBing_->cancelRequest();
    // Dismissed through the navigation controller when there is one, else directly.
    if (auto navigation = navigationController())
        navigation->dismissModalViewController(true);
    else
        dismissModalViewController(true);
}
