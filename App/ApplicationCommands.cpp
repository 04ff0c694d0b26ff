/*
 * Supplies commands that stand for events from outside the application: life-cycle and memory
 * events, audio interruptions, opened URLs, location fixes and failures, the geotag refresh,
 * letting the main run loop run, the library on disk, the background save queue, settings and
 * quitting. Most handlers forward straight to a shared platform or model object and return true,
 * while argument errors go through simulator.fail. Location commands feed the platform
 * LocationManager, and geotag start waits for a listener to appear so that a fix given next can
 * reach it. The setting command looks a name up among the application's keys and a table of
 * platform and client keys, then accepts only values the key's range can parse.
 */
#include "App/ApplicationCommands.h"

#include "App/LibrarySummary.h"
#include "App/Simulator.h"
#include "Classes/AppShell/PelmoAppDelegate.h"
#include "Classes/Model/VKBGOperations.h"
#include "Classes/Model/VKGeoTagDelegate.h"
#include "Classes/Settings/VKLockPassword.h"
#include "Classes/Settings/VKSettingValues.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Clients/FBSession.h"
#include "Clients/FlickrAPIContext.h"
#include "Clients/GDataService.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/HTTPCredentialStorage.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Services/LocationManager.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/MailComposeViewController.h"
#include "Platform/UI/MapTiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

using Arguments = std::vector<std::string>;
using platform::Application;

namespace {

// Horizontal accuracy in metres given to a fix when the location command has no third number.
constexpr double defaultFixAccuracy = 10.0;
// How long a refresh thread may take to start listening, so that a fix given next reaches it.
constexpr double listeningTimeout = 5.0;

bool background(Simulator&, const Arguments&)
{
    Application::shared().enterBackground();
    return true;
}

bool foreground(Simulator&, const Arguments&)
{
    Application::shared().enterForeground();
    return true;
}

bool memoryWarning(Simulator&, const Arguments&)
{
    Application::shared().receiveMemoryWarning();
    return true;
}

bool interruption(Simulator& simulator, const Arguments& arguments)
{
    auto& session = platform::AudioSession::shared();
    if (arguments.size() == 1 && arguments[0] == "begin")
        session.beginInterruption();
    else if (arguments.size() == 1 && arguments[0] == "end")
        session.endInterruption();
    else
        return simulator.fail("usage: interruption begin|end");
    return true;
}

bool openURL(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.size() != 1)
        return simulator.fail("usage: url URL");
    // A refused URL is still a successful command: the outcome is printed, not reported as a
    // failure.
    const bool handled = Application::shared().openURLFromSystem(arguments[0]);
    simulator.out() << (handled ? "the application took the URL\n" : "the application refused the URL\n");
    return true;
}

// Like the hardware, the stand-in tells only the location services that are listening now.
void noteWhenNobodyListens(Simulator& simulator)
{
    // Checked before each feed, and the fix or error is fed even when the count is zero.
    if (platform::LocationManager::updatingCount() == 0)
        simulator.out() << "nothing listens for the location now (geotag start begins a refresh)\n";
}

bool locationFailure(Simulator& simulator, const std::string& kind)
{
    // Maps each failure word to a platform error code. Any other word, including the empty string
    // passed for malformed numbers, gives the combined usage message.
    static const std::map<std::string, int> codes = {
        { "unknown", platform::LocationError::LocationUnknown },
        { "deny", platform::LocationError::Denied },
        { "network", platform::LocationError::Network },
    };
    auto code = codes.find(kind);
    if (code == codes.end())
        return simulator.fail("usage: location LATITUDE LONGITUDE [ACCURACY [AGE]] | location unknown|deny|network");
    platform::LocationError error;
    error.code = code->second;
    noteWhenNobodyListens(simulator);
    platform::LocationManager::feedError(error);
    return true;
}

// A fix as the hardware gives it: now, or AGE seconds ago for a cached one.
bool location(Simulator& simulator, const Arguments& arguments)
{
    // A single argument is always read as a failure kind, so "location 48" fails with the usage
    // text rather than being taken as a fix.
    if (arguments.size() == 1)
        return locationFailure(simulator, arguments[0]);
    std::vector<double> values;
    // Words that are not numbers are skipped, and the count check below catches them: "location 1
    // x" yields one value for two words.
    for (const auto& word : arguments) {
        if (auto value = Simulator::number(word))
            values.push_back(*value);
    }
    if (arguments.size() < 2 || arguments.size() > 4 || values.size() != arguments.size())
        return locationFailure(simulator, "");
    platform::Location fix;
    fix.latitude = values[0];
    fix.longitude = values[1];
    fix.horizontalAccuracy = values.size() > 2 ? values[2] : defaultFixAccuracy;
    // AGE is subtracted from now: "location 48.8566 2.3522 65 30" gives accuracy 65 and a
    // timestamp 30 seconds back. Without AGE the timestamp is now.
    fix.timestamp = platform::Clock::now() - platform::Clock::duration(values.size() > 3 ? values[3] : 0.0);
    noteWhenNobodyListens(simulator);
    platform::LocationManager::feedLocation(fix);
    return true;
}

bool geotag(Simulator& simulator, const Arguments& arguments)
{
    auto delegate = PelmoAppDelegate::appDelegate();
    if (!delegate)
        return simulator.fail("the application is not running");
    // Anything other than exactly one argument becomes the empty word and lands on the usage
    // failure.
    const std::string what = arguments.size() == 1 ? arguments[0] : "";
    if (what == "start") {
        // The main loop then runs until a LocationManager listener appears or the delegate's
        // refresh thread is no longer active, giving up after listeningTimeout. Its result is
        // dropped on purpose.
        delegate->startGeoTagTimer();
        // Not listening in time is told by the next location command.
        (void)platform::RunLoop::main().runUntil(
            [&] { return platform::LocationManager::updatingCount() > 0 || !delegate->mIsThreadActive(); },
            listeningTimeout);
    } else if (what == "stop") {
        delegate->stopGeoTagTimer();
    } else if (what == "status") {
        auto service = VKGeoTagDelegate::sharedGeoTagDelegate();
        const auto location = service->mCurrentLocation();
        // Prints the delegate's thread state, the geotag service's access flag and the latitude
        // and longitude it last stored.
        simulator.out() << "refresh " << (delegate->mIsThreadActive() ? "running" : "idle") << ", access "
                        << (service->mIsCLAccessAllowed() ? "allowed" : "denied") << ", location " << location.latitude
                        << " " << location.longitude << "\n";
    } else {
        return simulator.fail("usage: geotag start|stop|status");
    }
    return true;
}

bool wait(Simulator& simulator, const Arguments& arguments)
{
    // A wait without end ("inf", or a number past the largest) would never let the next line run.
    auto seconds = arguments.size() == 1 ? Simulator::number(arguments[0]) : std::nullopt;
    // Negative times are refused as well, while zero passes the check.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return simulator.fail("usage: wait SECONDS");
    platform::RunLoop::main().runFor(*seconds);
    return true;
}

bool library(Simulator& simulator, const Arguments&)
{
    // print returns false when the library cannot be opened. Otherwise the summary has already
    // gone to the simulator's output.
    if (!LibrarySummary::print(simulator.out()))
        return simulator.fail("the photo library cannot be opened");
    return true;
}

// Holds the background saves on their queue, as a busy storage would, so that they pile up.
bool saves(Simulator& simulator, const Arguments& arguments)
{
    auto queue = VKBGOperations::sharedPhotoOperations();
    // With no argument, or after hold or release, the pending count is printed, marked held while
    // the queue is paused.
    if (arguments.size() == 1 && arguments[0] == "hold")
        queue->pauseOperationQ();
    else if (arguments.size() == 1 && arguments[0] == "release")
        queue->resumeOperationQ();
    else if (!arguments.empty())
        return simulator.fail("usage: saves [hold|release]");
    simulator.out() << VKBGOperations::pendingBackgroundSaveCount() << " saves pending"
                    << (queue->isOperationQPaused() ? ", held" : "") << "\n";
    return true;
}

// Letters to change, add or drop to turn one word into the other, ignoring case.
std::size_t editDistance(std::string_view from, std::string_view to)
{
    // Keeps a single row of the edit-distance table. row[j] is the distance from the first i
    // letters of from to the first j letters of to, and diagonal keeps the previous row's row[j-1]
    // before it is overwritten. For example, "TimerLimt" against "TimerLimit" gives 1, for one
    // added letter.
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(from[i - 1]))
                == std::tolower(static_cast<unsigned char>(to[j - 1]));
            // The three choices are a deletion, an insertion, or a substitution that costs nothing
            // when the letters match ignoring case.
            const std::size_t next = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1) });
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[to.size()];
}

using Range = VKSettingValues::Range;

// The keys of the platform and of the service clients that the application uses, with what each
// may hold; the application's own keys have their ranges beside them, in Classes/Settings.
const std::vector<std::pair<std::string_view, Range>>& otherSettings()
{
    // Facebook's user ids and session ends (seconds since 1970) go past 32 bits.
    constexpr double largestFacebookNumber = 1e15;
    // Static, so the ranges and the table are built once, on first use, and every later call
    // returns the same table.
    static const auto address = VKSettingValues::address(VKSettingValues::longestAddress);
    static const auto text = VKSettingValues::text(0, VKSettingValues::longestText);
    // Whole numbers from 0 up to largestFacebookNumber, with the Long storage kind so that values
    // past 32 bits fit.
    static const auto number = VKSettingValues::whole(0, largestFacebookNumber, VKSettingValues::Stored::Long);
    static const std::vector<std::pair<std::string_view, Range>> table = {
        { platform::MailComposeViewController::OutboxEnabledKey, VKSettingValues::onOff() },
        { platform::MapTiles::ServerURLKey, address },
        { platform::MapTiles::AttributionKey, text },
        { platform::HTTPCredentialStorage::StorageKey,
            VKSettingValues::collection("the logins that the login dialog saves") },
        { FBSession::RESTURLKey, address },
        { FBSession::VideoURLKey, address },
        { FBSession::WebURLKey, address },
        { FBSession::APIKeyKey, text },
        { FBSession::APISecretKey, text },
        { FBSession::SessionKeyKey, text },
        { FBSession::SessionSecretKey, text },
        { FBSession::SessionUIDKey, number },
        { FBSession::SessionExpiresKey, number },
        { FlickrAPIContext::RESTURLKey, address },
        { FlickrAPIContext::UploadURLKey, address },
        { FlickrAPIContext::AuthURLKey, address },
        { FlickrAPIContext::APIKeyKey, text },
        { FlickrAPIContext::SharedSecretKey, text },
        { GDataService::AccountsURLKey, address },
        { GDataService::PicasaURLKey, address },
        { GDataService::YouTubeUploadURLKey, address },
        { GDataService::DeveloperKeyKey, text },
    };
    return table;
}

// Every key the application reads or writes: its own, and those of the platform and the service
// clients it uses.
std::vector<std::string_view> settingNames()
{
    // Application keys come first, then the table's keys in table order. A key in both lists
    // appears twice.
    std::vector<std::string_view> all(VKSettingsKeys::AllKeys.begin(), VKSettingsKeys::AllKeys.end());
    for (const auto& [name, range] : otherSettings())
        all.push_back(name);
    return all;
}

std::optional<Range> settingRange(const std::string& name)
{
    // The application's own ranges take precedence over the table when a name is in both.
    if (auto range = VKSettingValues::rangeOf(name))
        return range;
    for (const auto& [key, range] : otherSettings()) {
        if (key == name)
            return range;
    }
    return std::nullopt;
}

// A mistyped name would be written silently and change nothing; the names it may have meant help.
std::string unknownSetting(const std::string& name)
{
    // Every known key within three edits is suggested, in settingNames order. For example,
    // "TimerLimt" lists TimerLimit among any others that are close.
    constexpr std::size_t closeEnough = 3;
    std::string close;
    for (const auto key : settingNames()) {
        if (editDistance(name, key) <= closeEnough)
            close += (close.empty() ? "" : ", ") + std::string(key);
    }
    return "no setting " + name + (close.empty() ? "" : "; did you mean " + close + "?");
}

// Neither a secret nor the lock password is ever written back; the password is not even kept.
bool showSetting(Simulator& simulator, const std::string& name, const Range& range)
{
    // Password settings are answered from VKLockPassword alone, and the defaults are never read
    // for them.
    if (range.kind == VKSettingValues::Kind::Password) {
        simulator.out() << name << (VKLockPassword::isSet() ? " is set (only its hash is kept)\n" : " is not set\n");
        return true;
    }
    const auto value = platform::UserDefaults::standard().objectForKey(name);
    if (value.isNull())
        return simulator.fail(name + " has no value yet");
    // For credential keys only the presence of a value is reported; the value read above is not
    // printed.
    if (platform::UserDefaults::isCredentialKey(name))
        simulator.out() << name << " is set (kept in the credentials file, not shown)\n";
    else
        simulator.out() << name << " = " << value.stringValue() << "\n";
    return true;
}

// What the settings screens would change, and only to a value they could give; without a value,
// the value now.
bool setting(Simulator& simulator, const Arguments& arguments)
{
    if (arguments.empty() || arguments.size() > 2)
        return simulator.fail("usage: setting NAME [VALUE]");
    const auto& name = arguments[0];
    const auto range = settingRange(name);
    if (!range)
        return simulator.fail(unknownSetting(name));
    if (arguments.size() == 1)
        return showSetting(simulator, name, *range);
    const auto& text = arguments[1];
    // parse gives nothing for text outside the range, so nothing is written and the setting keeps
    // its old value.
    auto value = VKSettingValues::parse(*range, text);
    if (!value)
        return simulator.fail(name + " takes " + VKSettingValues::takes(*range) + "; it is left as it was");
    // The lock password is kept only as its hash, as the settings screen keeps it.
    if (range->kind == VKSettingValues::Kind::Password)
        return VKLockPassword::set(text) || simulator.fail("the password could not be saved");
    // A write the defaults refuse becomes a failure message. `||` calls fail only when the write
    // returned false.
    return platform::UserDefaults::standard().setObjectForKey(std::move(*value), name)
        || simulator.fail(name + " cannot be kept in the settings file; it is left as it was");
}

bool quit(Simulator& simulator, const Arguments&)
{
    simulator.requestQuit();
    return true;
}

}

// The examples show the accepted value forms: on/off, quoted text with spaces, whole and
// fractional numbers, and a bare name to read the value.
std::vector<SimulatorCommand> applicationCommands()
{
    return {
        { "background", "", "the application goes to the background", { "background" }, background },
        { "foreground", "", "the application comes back to the foreground", { "foreground" }, foreground },
        { "memory", "", "the system warns that memory runs short", { "memory" }, memoryWarning },
        { "interruption", "begin|end", "a call takes the audio, or gives it back",
            { "interruption begin", "interruption end" }, interruption },
        { "url", "URL", "the system opens the application with a URL", { "url pelmo://flickr-auth?frob=1234" },
            openURL },
        { "location", "LAT LON [ACC [AGE]] | unknown|deny|network",
            "the location hardware reports a fix (accuracy in metres, 10 unless given; AGE seconds old) or a failure",
            { "location 48.8566 2.3522", "location 48.8566 2.3522 65 30", "location deny" }, location },
        { "geotag", "start|stop|status", "the periodic location refresh, and what it found",
            { "geotag start", "geotag status" }, geotag },
        { "wait", "SECONDS", "let the application run for a while", { "wait 1", "wait 0.15" }, wait },
        { "library", "",
            "list the media library on disk: each medium's id, kind, picture size in points, state, place and tags",
            { "library" }, library },
        { "saves", "[hold|release]", "the background photo saves wait, or go on; how many are pending",
            { "saves hold", "saves release", "saves" }, saves },
        { "setting", "NAME [VALUE]",
            "read or change a setting, to a value the settings screens could give (on or off, a number in its range, "
            "a text); a value the setting cannot take is refused and changes nothing",
            { "setting ToggleDate on", "setting CopyrightText \"© Ann\"", "setting TimerLimit 5",
                "setting TimeLapseDurationKey 1.5", "setting TimerLimit" },
            setting },
        { "quit", "", "end the application (it is told it terminates)", { "quit" }, quit },
    };
}
