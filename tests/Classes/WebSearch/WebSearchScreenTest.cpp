/*
 * Drives the launched application through the web search screen by tapping and typing. It covers
 * searching, paging, thumbnails, choosing a picture, failures and the saved session. One service
 * process and one scratch folder serve the whole suite. Each test rewrites answers.json to choose
 * how the service answers, and reads requests.log to see what was sent. Helpers tap through the
 * window, wait on the main run loop with runMainUntil, and read alerts as "title|message".
 * TearDown stops every opened screen's thumbnail downloads and waits until no connection thread is
 * left.
 */
#include "App/StandInService.h"
#include "Classes/ImageEdit/VKEditController.h"
#include "Classes/QuickRoll/QuickRollFixture.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/WebSearch/Bing.h"
#include "Classes/WebSearch/BingImageResult.h"
#include "Classes/WebSearch/BingResponse.h"
#include "Classes/WebSearch/VKBingSearchViewController.h"
#include "Classes/WebSearch/VKBingThumbnailDownloader.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ProgressView.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/SearchBar.h"
#include "Platform/UI/TableViewCell.h"
#include "Platform/UI/TextField.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using pelmo::test::runMainUntil;

namespace {

// The launched application with the stand-in search service, the web search opened from the
// browser's button as a person opens it. The service answers as the test tells it.
class WebSearchScreenTest : public QuickRollFixture {
protected:
    // Runs once for the suite; answers.json must already hold "{}" when the service is started
    // with it.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<pelmo::test::ScratchFolder>();
        std::ofstream(*folder / "answers.json") << "{}";
        service = StandInService::start("bing-standin.py",
            { "--script", (*folder / "answers.json").string(), "--log", (*folder / "requests.log").string() });
        // A failed ASSERT here only ends this function, so SetUp checks the service again to fail
        // each test.
        ASSERT_TRUE(service);
    }

    static void TearDownTestSuite()
    {
        // The service is reset before the folder, so the process is gone before its files are
        // deleted.
        service.reset();
        folder.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(service);
        // Resets the scripted answer so that one test's choice does not carry into the next.
        answer("{}");
        // Opening with trunc empties the log; the stream closes at the end of the statement.
        std::ofstream(*folder / "requests.log", std::ios::trunc);
        platform::UserDefaults::standard().setObjectForKey(
            platform::Value(service->address() + "/xml.aspx?"), VKSettingsKeys::BingServiceURL);
        openBrowser();
    }

    // Connections still at work when the process ends would race its teardown: every test ends
    // with the thumbnails stopped and each connection's thread gone.
    void TearDown() override
    {
        // Downloads are stopped first, since rows in sight would otherwise keep starting new
        // thumbnail connections.
        for (const auto& screen : opened)
            screen->stopThumbnailDownloadsForever();
        // Waits up to 60 for every "URL connection" thread to end.
        EXPECT_TRUE(runMainUntil([] { return connectionThreads() == 0; }, 60));
    }

    static int connectionThreads()
    {
        int count = 0;
        // On Linux each entry of /proc/self/task is one thread of this process, and its comm file
        // holds the thread's name.
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            count += name == "URL connection";
        }
        return count;
    }

    static void answer(const std::string& json) { std::ofstream(*folder / "answers.json", std::ios::trunc) << json; }

    // An empty `containing` returns every line of the log.
    static std::vector<std::string> requests(const std::string& containing)
    {
        std::ifstream log(*folder / "requests.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            if (line.find(containing) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    std::shared_ptr<VKBingSearchViewController> openSearch()
    {
        // The browser presents a NavigationController modally with the search screen on top; the
        // method returns null when either is missing.
        tapNamed("Web Search");
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(
            browserNavigation->modalViewController());
        EXPECT_TRUE(navigation);
        if (!navigation)
            return nullptr;
        searchNavigation = navigation;
        auto screen = std::dynamic_pointer_cast<VKBingSearchViewController>(navigation->topViewController());
        if (screen)
            opened.push_back(screen);
        return screen;
    }

    // Taps the bar, types the text and presses the keyboard's search key; the answer is awaited
    // by the caller.
    void search(VKBingSearchViewController& screen, const std::string& text)
    {
        auto field = screen.mSeachBar()->textField();
        // Lets running slide animations finish so the field's frame is final before it is
        // converted to window coordinates.
        platform::ScreenSlides::shared().runUntilEnded();
        delegate->window()->layoutIfNeeded();
        // A screen reused within a test may still have the field editing, and then no tap is sent.
        if (!field->isEditing()) {
            const auto frame = field->convertRectToView(field->bounds(), nullptr);
            delegate->window()->tap({ frame.midX(), frame.midY() });
        }
        ASSERT_TRUE(field->isEditing());
        // Clears the earlier text so that repeated searches do not append to it.
        field->setText("");
        field->insertText(text);
        field->pressReturn();
        // A zero-length run handles the events already queued, so the search starts; the caller
        // waits for the results.
        platform::RunLoop::main().runFor(0.0);
    }

    // The activity indicator is hidden when no request is running.
    static bool answered() { return !platform::Application::shared().isNetworkActivityIndicatorVisible(); }

    // Counts section 0, which includes the extra row that asks for more results.
    static int rows(VKBingSearchViewController& screen) { return screen.mTableView()->numberOfRowsInSection(0); }

    void tapRow(VKBingSearchViewController& screen, int row)
    {
        // The list's scroll to the top after a search comes to rest first: a finger on a moving
        // list only stops it.
        platform::RunLoop::main().runFor(1.0);
        // Scrolls without animation so the cell is placed at once; cellForRowAtIndexPath gives
        // null for rows out of sight.
        screen.mTableView()->scrollToRowAtIndexPath({ 0, row }, platform::TableViewScrollPosition::Middle, false);
        delegate->window()->layoutIfNeeded();
        auto cell = screen.mTableView()->cellForRowAtIndexPath({ 0, row });
        ASSERT_TRUE(cell) << "row " << row << " is not on screen";
        const auto frame = cell->convertRectToView(cell->bounds(), nullptr);
        delegate->window()->tap({ frame.midX(), frame.midY() });
        platform::RunLoop::main().runFor(0.0);
    }

    // A button by its title, as the navigation bar shows its items.
    static std::shared_ptr<platform::Button> titled(
        const std::shared_ptr<platform::View>& view, const std::string& title)
    {
        // Depth-first, returning the first match in subview order.
        if (auto button = std::dynamic_pointer_cast<platform::Button>(view); button && button->currentTitle() == title)
            return button;
        for (const auto& subview : view->subviews())
            if (auto found = titled(subview, title))
                return found;
        return nullptr;
    }

    static std::string alertText()
    {
        auto alerts = platform::AlertView::visibleAlerts();
        // Gives "" when no alert is shown and "|" for an alert whose title and message are both
        // empty.
        return alerts.empty() ? "" : alerts.back()->title() + "|" + alerts.back()->message();
    }

    // The sql output ends with a newline, so one photo reads "1\n".
    std::string photoCount() const { return sql("SELECT COUNT(*) FROM Photos;"); }

    static inline std::unique_ptr<pelmo::test::ScratchFolder> folder;
    static inline std::unique_ptr<StandInService> service;
    std::shared_ptr<platform::NavigationController> searchNavigation;
    std::vector<std::shared_ptr<VKBingSearchViewController>> opened;
};

TEST_F(WebSearchScreenTest, PagesOfTwentyFillTheListAndShowMoreAsksForTheNextOffset)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    EXPECT_EQ(rows(*screen), 0);
    search(*screen, "red car");
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 20; }))
        << alertText() << " after " << requests("").size() << " requests";
    // The service totals 45, so the first page shows 20 results plus one row to show more: 21
    // rows.
    EXPECT_EQ(rows(*screen), 21);
    auto last = screen->mTableView()->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_TRUE(last);
    EXPECT_EQ(last->textLabel()->text(), "red car 1");
    EXPECT_EQ(
        last->detailTextLabel()->text(), "1200 x 900 \xE2\x80\xA2 " + [&] {
            char size[32];
            std::snprintf(size, sizeof size, "%.2f", screen->mResults()[0]->fileSize() / 1024.0);
            return std::string(size);
        }() + " kB \xE2\x80\xA2 jpeg");

    // Thumbnails come for the rows in sight only, each once.
    ASSERT_TRUE(runMainUntil([&] {
        for (const auto& cell : screen->mTableView()->visibleCells()) {
            auto path = screen->mTableView()->indexPathForCell(*cell);
            if (!screen->mResults()[static_cast<std::size_t>(path->row)]->mThumbnailImage())
                return false;
        }
        return true;
    }));
    const auto visible = screen->mTableView()->visibleCells().size();
    // One /thumb/ request per visible cell means no row fetched twice and none fetched out of
    // sight.
    EXPECT_EQ(requests("/thumb/").size(), visible);
    // Row 19 is not in sight here, so it has no thumbnail yet.
    EXPECT_FALSE(screen->mResults()[19]->mThumbnailImage());
    auto thumbnail = screen->mTableView()->cellForRowAtIndexPath({ 0, 0 })->imageView()->image();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size().width, 60);

    // Row 20 is the show-more row; tapping it asks for offset 20.
    tapRow(*screen, 20);
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 40; }));
    EXPECT_EQ(rows(*screen), 41);
    EXPECT_EQ(screen->mResults()[20]->title(), "red car 21");
    tapRow(*screen, 40);
    // The third page brings the last 5 of 45; the list then has 45 rows, with no show-more row.
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 45; }));
    EXPECT_EQ(rows(*screen), 45);

    auto searches = requests("/xml.aspx");
    ASSERT_EQ(searches.size(), 3u);
    // Each log line has " HTTP/1.1" right after the offset, so offsets 0, 20 and 40 must be the
    // last parameter of the three searches in turn.
    for (std::size_t page = 0; page < 3; ++page)
        EXPECT_NE(searches[page].find("&Query=red%20car&Sources=image&Version=2.2&Market=en-US&Image.Count=20"
                                      "&Image.Offset="
                      + std::to_string(page * 20) + " HTTP/1.1"),
            std::string::npos)
            << searches[page];
}

TEST_F(WebSearchScreenTest, WhatIsTypedReachesTheServiceAsOneEscapedQuery)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    const std::pair<std::string, std::string> typed[] = {
        { "  ", "%20%20" },
        { "cats & dogs", "cats%20%26%20dogs" },
        { "#1", "%231" },
        { "c++ =", "c%2B%2B%20%3D" },
        { "Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC", "Z%C3%BCrich%20%E6%9D%B1%E4%BA%AC" },
    };
    for (const auto& [text, sent] : typed) {
        // Emptying the log per query leaves exactly one search line to check.
        std::ofstream(*folder / "requests.log", std::ios::trunc);
        search(*screen, text);
        ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 20; })) << text;
        auto searches = requests("/xml.aspx");
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_NE(searches[0].find("&Query=" + sent + "&Sources=image&"), std::string::npos) << searches[0];
        // The service's echo of the query comes back whole, whatever it holds.
        EXPECT_EQ(screen->mResponse()->query(), text);
    }
}

TEST_F(WebSearchScreenTest, AnswersThatAreNoPageLeaveTheListEmptyAndSaySo)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    // Empty and error answers both say no matches, a huge answer says it is too large, and a
    // malformed one must give some other message. The leading "|" means the alert has an empty
    // title.
    const std::pair<std::string, std::string> cases[] = {
        { R"({"search": "empty"})", "|No matches found" },
        { R"({"search": "error"})", "|No matches found" },
        { R"({"search": "huge"})", "|The search service's answer is too large." },
        { R"({"search": "malformed"})", "" },
    };
    for (const auto& [how, said] : cases) {
        answer(how);
        // Clears the alerts recorded so far, so the wait below sees only this case's alert.
        platform::AlertView::resetRecord();
        search(*screen, "red car");
        ASSERT_TRUE(runMainUntil([] { return !platform::AlertView::visibleAlerts().empty(); })) << how;
        if (said.empty()) {
            EXPECT_NE(alertText(), "|No matches found");
            // Longer than 1 means more text than the "|" separator alone.
            EXPECT_GT(alertText().size(), 1u);
        } else {
            EXPECT_EQ(alertText(), said) << how;
        }
        EXPECT_EQ(rows(*screen), 0) << how;
        // Dismissed so the next case waits for a fresh alert.
        platform::AlertView::visibleAlerts().back()->pressButtonWithTitle("OK");
    }

    // Results without a thumbnail are left out: every other one of the page.
    answer(R"({"search": "nothumbs"})");
    search(*screen, "red car");
    // Waits for the indicator to go off and for a response, because the result count alone does
    // not show when the answer is done.
    ASSERT_TRUE(runMainUntil([&] { return answered() && screen->mResponse(); }));
    EXPECT_EQ(screen->mResults().size(), 10u);
    for (const auto& result : screen->mResults())
        EXPECT_TRUE(result->thumbnailURL());
}

TEST_F(WebSearchScreenTest, EmptyingTheTextCancelsTheSearchInFlight)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    // The service holds the search open, so the connection stays in flight.
    answer(R"({"search": "stall"})");
    search(*screen, "red car");
    ASSERT_TRUE(runMainUntil([] { return !requests("/xml.aspx").empty(); }));
    ASSERT_TRUE(screen->mBing()->mConnection());
    auto field = screen->mSeachBar()->textField();
    field->becomeFirstResponder();
    // Deleting down to empty is what cancels the search, and the connection is cleared by the time
    // the loop ends.
    while (!field->text().empty())
        field->deleteBackward();
    EXPECT_FALSE(screen->mBing()->mConnection());
    EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());

    // The next search's page is the only one the list shows.
    answer("{}");
    search(*screen, "blue car");
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 20; }));
    // One more run-loop turn, so a late answer to the cancelled search would show up before the
    // check.
    platform::RunLoop::main().runFor(0.0);
    EXPECT_EQ(screen->mResults().size(), 20u);
    EXPECT_EQ(screen->mResults()[0]->title(), "blue car 1");
}

TEST_F(WebSearchScreenTest, AChosenPictureBecomesOnePhotoOpenInTheEditor)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    search(*screen, "red car");
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 20; }));
    tapRow(*screen, 0);
    // Waits until the editor is pushed onto the search navigation.
    ASSERT_TRUE(runMainUntil(
        [&] { return std::dynamic_pointer_cast<VKEditController>(searchNavigation->topViewController()) != nullptr; }));
    platform::ScreenSlides::shared().runUntilEnded();
    auto editor = std::dynamic_pointer_cast<VKEditController>(searchNavigation->topViewController());
    EXPECT_EQ(editor->mParentNavigator(), VKEditParentWebSearch);
    EXPECT_FALSE(screen->mCancelAlertView());
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(photoCount(), "1\n");
    // The one stored photo's ID is the photo open in the editor.
    EXPECT_EQ(sql("SELECT ID FROM Photos;"), std::to_string(editor->mActivePhotoId()) + "\n");
    const auto original = home.documents() / "Photos" / std::to_string(editor->mActivePhotoId()) / "original.jpg";
    // PIL reads the stored file's size; 1200×900 is the size of the picture the service served.
    EXPECT_EQ(pelmo::test::runPython(
                  "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).size)\n", { original.string() }),
        "(1200, 900)\n");
    // Leaving for the editor keeps the search for the next visit.
    EXPECT_TRUE(std::filesystem::exists(VKBingSearchViewController::bingSessionPath()));
    // Leaving for the editor also stops the thumbnail downloads.
    EXPECT_TRUE(screen->mStopThumbDownload());
}

TEST_F(WebSearchScreenTest, APictureThatCannotBeHadStoresNothing)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    search(*screen, "red car");
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 20; }));
    // Broken and missing pictures give the same alert; the wait passes over alerts whose text is
    // empty.
    const std::pair<std::string, std::string> cases[] = {
        { R"({"picture": "broken"})", "|This image does not exist" },
        { R"({"picture": "missing"})", "|This image does not exist" },
    };
    for (const auto& [how, said] : cases) {
        answer(how);
        tapRow(*screen, 1);
        ASSERT_TRUE(runMainUntil([] { return !platform::AlertView::visibleAlerts().empty() && alertText() != "|"; }))
            << how;
        EXPECT_EQ(alertText(), said);
        EXPECT_FALSE(screen->mCancelAlertView());
        platform::AlertView::visibleAlerts().back()->pressButtonWithTitle("OK");
    }

    // A download that never ends is cancelled from its alert.
    answer(R"({"picture": "stall"})");
    // The service holds the download open, so the progress alert stays up with progress below 1.
    tapRow(*screen, 2);
    auto progress = screen->mCancelAlertView();
    ASSERT_TRUE(progress && progress->isVisible());
    // The tag marks this alert as the download progress alert.
    EXPECT_EQ(progress->tag(), VKBingSearchViewController::progressAlertTag);
    EXPECT_LT(screen->mDownloadProgressView()->progress(), 1.0f);
    progress->pressButtonWithTitle("Cancel");
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(screen->mCancelAlertView());

    // After the failures and the cancel, no photo row exists, the Photos folder is missing or
    // empty, and the search screen is still on top.
    EXPECT_EQ(photoCount(), "0\n");
    const auto folders = home.documents() / "Photos";
    EXPECT_TRUE(!std::filesystem::exists(folders) || std::filesystem::is_empty(folders));
    EXPECT_EQ(searchNavigation->topViewController(), screen);
}

TEST_F(WebSearchScreenTest, TheSearchComesBackAsItWasLeftOnTheNextVisit)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    search(*screen, "red car");
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 20; }));
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults()[0]->mThumbnailImage().has_value(); }));
    tapRow(*screen, 20);
    ASSERT_TRUE(runMainUntil([&] { return screen->mResults().size() == 40; }));
    // This text is typed after the last search; on the next visit the bar shows the searched query
    // "red car" instead.
    screen->mSeachBar()->textField()->insertText(" typed later");
    auto done = titled(delegate->window(), "Done");
    ASSERT_TRUE(done);
    const auto frame = done->convertRectToView(done->bounds(), nullptr);
    delegate->window()->tap({ frame.midX(), frame.midY() });
    platform::ScreenSlides::shared().runUntilEnded();
    EXPECT_FALSE(browserNavigation->modalViewController());
    ASSERT_TRUE(std::filesystem::exists(VKBingSearchViewController::bingSessionPath()));

    // Emptied so that any request seen on reopening comes from restoring the session.
    std::ofstream(*folder / "requests.log", std::ios::trunc);
    auto again = openSearch();
    ASSERT_TRUE(again);
    EXPECT_NE(again, screen);
    EXPECT_EQ(again->mSeachBar()->text(), "red car");
    ASSERT_EQ(again->mResults().size(), 40u);
    EXPECT_EQ(again->mResults()[39]->title(), screen->mResults()[39]->title());
    EXPECT_EQ(again->mResults()[0]->mThumbDictionary(), screen->mResults()[0]->mThumbDictionary());
    EXPECT_EQ(rows(*again), 41);
    // Offset 20 is that of the last page fetched, so show-more goes on from 40.
    EXPECT_EQ(again->mResponse()->offset(), 20u);
    // Pictures are not kept: the rows in sight fetch theirs again.
    ASSERT_TRUE(runMainUntil([&] { return again->mResults()[0]->mThumbnailImage().has_value(); }));
    // The rows in sight fetch their thumbnails again, while the search itself sends no request.
    EXPECT_FALSE(requests("/thumb/0.jpg").empty());
    EXPECT_TRUE(requests("/xml.aspx").empty());
}

TEST_F(WebSearchScreenTest, TheStatusBarFadesInOverTheTopOfTheScreenAndOutOnLeaving)
{
    auto screen = openSearch();
    ASSERT_TRUE(screen);
    // Reads the pixel at point (60, 10) scaled to device pixels, at 4 bytes per pixel, and keeps
    // its first three channels.
    const auto top = [] {
        const auto image = platform::Compositor::renderKeyWindow();
        const std::uint8_t* p = image->pixels().row(int(10 * image->scale())) + int(60 * image->scale()) * 4;
        return std::array<int, 3> { p[0], p[1], p[2] };
    };
    platform::RunLoop::main().runFor(platform::Application::StatusBarFadeDuration);
    EXPECT_EQ(top(), (std::array<int, 3> { 184, 184, 184 })) << "the default style's grey band";
    // This local `folder` hides the suite's static one; the screenshot is written only when the
    // variable is set.
    if (const char* folder = std::getenv("PELMO_SCREENSHOTS")) {
        const auto png = platform::Compositor::renderKeyWindow()->pngData();
        std::ofstream(std::filesystem::path(folder) / "websearch-status-bar.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    auto done = titled(searchNavigation->view(), platform::localizedString("Done"));
    ASSERT_TRUE(done);
    const auto frame = done->convertRectToView(done->bounds(), nullptr);
    // A Done button starting at 20 or lower lies below the status bar.
    EXPECT_GE(frame.minY(), 20) << "the bar is laid out below the status bar";
    delegate->window()->tap({ frame.midX(), frame.midY() });
    // One second after Done the status bar is hidden and the sampled pixel is no longer the grey
    // band.
    platform::RunLoop::main().runFor(1.0);
    EXPECT_TRUE(platform::Application::shared().isStatusBarHidden());
    EXPECT_NE(top(), (std::array<int, 3> { 184, 184, 184 }));
}

}
