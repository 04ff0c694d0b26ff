#pragma once

#include "Classes/WebSearch/BingResponseDelegate.h"
#include "Classes/WebSearch/IconDownloaderDelegate.h"
#include "Platform/Foundation/URLConnectionDelegate.h"
#include "Platform/Foundation/Value.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class BarButtonItem;
class ProgressView;
}

class Bing;
class BingImageResult;
class BingResponse;
class VKBingThumbnailDownloader;

// The web image search: a search bar over a list of pictures found on the web, twenty a page,
// their thumbnails fetched only for rows at rest on screen. Choosing a picture downloads it under
// a progress alert, adds it to the library as a new photo and opens it in the editor. The search
// text, the results and the last answer are kept in "bingSession.file" each time the screen goes
// away, and the browser opens the search from there the next time. Main thread only.
class VKBingSearchViewController : public platform::ViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::SearchBarDelegate,
                                   public platform::AlertViewDelegate,
                                   public platform::URLConnectionDelegate,
                                   public BingResponseDelegate,
                                   public IconDownloaderDelegate {
public:
    static constexpr int pageSize = 20;
    static constexpr int progressAlertTag = 555;
    // Far above any photo the service lists; a larger body is refused before it fills memory.
    static constexpr std::int64_t maximumPictureBytes = 64ll << 20;

    static std::shared_ptr<VKBingSearchViewController> initWithNibNameBundle();
    // The screen as it was last left, or nothing when the archive holds no search screen.
    static std::shared_ptr<VKBingSearchViewController> initWithCoder(const platform::Value& archived);
    platform::Dictionary encodeWithCoder() const;
    // Documents/"bingSession.file".
    static std::filesystem::path bingSessionPath();

    // Screen life.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    void didReceiveMemoryWarning() override;

    const std::shared_ptr<platform::TableView>& mTableView() const { return mTableView_; }
    const std::shared_ptr<platform::SearchBar>& mSeachBar() const { return mSeachBar_; }
    const std::shared_ptr<platform::AlertView>& mCancelAlertView() const { return mCancelAlertView_; }
    const std::shared_ptr<platform::ProgressView>& mDownloadProgressView() const { return mDownloadProgressView_; }
    const std::shared_ptr<Bing>& mBing() const { return mBing_; }
    const std::vector<std::shared_ptr<BingImageResult>>& mResults() const { return mResults_; }
    const std::shared_ptr<BingResponse>& mResponse() const { return mResponse_; }
    const std::optional<std::string>& mSearchTerm() const { return mSearchTerm_; }
    bool mStopThumbDownload() const { return mStopThumbDownload_; }
    const std::map<platform::IndexPath, std::shared_ptr<VKBingThumbnailDownloader>>& imageDownloadsInProgress() const
    {
        return imageDownloadsInProgress_;
    }

    // Search bar.
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarTextDidChange(platform::SearchBar& bar, const std::string& text) override;

    // Search client.
    void receiveBingResponse(const std::shared_ptr<BingResponse>& response, const BingError* error) override;
    void handleSearchQueryError(const BingError& error);

    // Table.
    int tableViewNumberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path) override;

    // Thumbnails.
    void startIconDownload(const std::shared_ptr<BingImageResult>& result, platform::IndexPath indexPath);
    void loadImagesForOnscreenRows();
    void appImageDidLoad(platform::IndexPath indexPath) override;
    void stopThumbnailDownloads();
    void stopThumbnailDownloadsForever();
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

    // Picture download.
    void startDownloadImageWithURL(const std::string& address);
    void displayDownloadProgress();
    void removeDownloadProgress();
    void cleanUpDownload();
    void stopDowloading();
    void connectionDidReceiveResponse(
        platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, std::string_view data) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    void done();

private:
    std::shared_ptr<VKBingSearchViewController> self();
    int rowCount() const;
    bool hasMoreResults() const;
    std::shared_ptr<platform::TableViewCell> resultCell(platform::TableView& tableView, platform::IndexPath path);
    void searchPage(const std::string& query, std::uint32_t offset);
    void showMoreResults();
    void takePicture(const std::shared_ptr<BingImageResult>& result);
    void storePicture(const platform::Image& picture);
    void showAlert(const std::string& title, const std::string& message);
    void failDownload(const std::string& description);

    std::shared_ptr<platform::TableView> mTableView_;
    std::shared_ptr<platform::SearchBar> mSeachBar_;
    std::shared_ptr<platform::BarButtonItem> mDoneButton_;
    std::shared_ptr<platform::AlertView> mCancelAlertView_;
    std::shared_ptr<platform::ProgressView> mDownloadProgressView_;
    std::shared_ptr<Bing> mBing_;
    std::vector<std::shared_ptr<BingImageResult>> mResults_;
    std::shared_ptr<BingResponse> mResponse_;
    std::shared_ptr<platform::URLConnection> mDownloadConnection_;
    std::string mDownloadData_;
    std::int32_t mTotalDownloadBytes_ = 0;
    bool mStopThumbDownload_ = false;
    std::optional<std::string> mSearchTerm_;
    std::map<platform::IndexPath, std::shared_ptr<VKBingThumbnailDownloader>> imageDownloadsInProgress_;
    std::optional<std::string> mDownloadMediaContentType_;
};
