/*
 * Tests the command simulator that drives the application's screens the way a person would. It
 * covers splitting lines into words, acting on buttons, fields, sliders, alerts, sheets, segments,
 * self-drawn views and web pages by their names, error messages that list what is available,
 * scripts, help and the `setting` command. Most tests use the SimulatorTest fixture, a 320x480
 * window holding a button, a text field and a slider. They feed lines to Simulator::execute and
 * check both its boolean result and the text written to the shared output stream. The settings
 * tests also scan the source tree for every key read through the settings store, and check that
 * `setting` accepts each of them. The fixtures reset the Application and the alert records when
 * they end, so no screen state passes from one test to the next.
 */
#include "App/Simulator.h"

#include "Classes/Settings/VKLockPassword.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/VirtualClock.h"
#include "Platform/UI/ActionSheet.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ScreenSlides.h"
#include "Platform/UI/SegmentedControl.h"
#include "Platform/UI/Slider.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"
#include "Support/MainLoop.h"
#include "Support/TestHome.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

using namespace platform;

namespace {

TEST(SimulatorWords, SplitsAtBlanksKeepsQuotedWordsAndDropsComments)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        { "tap OK", { "tap", "OK" } },
        { "  type  \"Copyright text\"   \"© 2024 me\" ", { "type", "Copyright text", "© 2024 me" } },
        { "press \"\"", { "press", "" } },
        { "url pelmo://a#b  # the rest is a comment", { "url", "pelmo://a#b" } },
        { "# only a comment", {} },
        { "", {} },
    };
    for (const auto& [line, words] : cases)
        EXPECT_EQ(Simulator::splitWords(line), words) << line;
}

// A small screen with one of each thing the commands reach.
class SimulatorTest : public HomeTest {
protected:
    SimulatorTest()
    {
        Application::reset();
        window->makeKeyAndVisible();
        button->setTitle("Shoot", ControlState::Normal);
        button->addAction([this](Control&) { ++shots; }, ControlEvents::TouchUpInside);
        field->setPlaceholder("Copyright");
        slider->setAccessibilityLabel("Zoom");
        for (const auto& view : std::vector<std::shared_ptr<View>> { button, field, slider })
            window->addSubview(view);
    }
    // The alert and action sheet records outlive the views they describe, so they are cleared here
    // as well as the application.
    ~SimulatorTest() override
    {
        AlertView::resetRecord();
        ActionSheet::resetRecord();
        Application::reset();
    }

    bool run(const std::string& line) { return simulator.execute(line); }

    VirtualClock clock;
    std::ostringstream out;
    Simulator simulator { out };
    // Frames are given as x, y, width and height, in the same order the `tree` command prints
    // them.
    std::shared_ptr<Window> window = Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<Button> button = Button::create(ButtonType::RoundedRect, { 10, 10, 100, 40 });
    std::shared_ptr<TextField> field = TextField::create({ 10, 60, 200, 31 });
    std::shared_ptr<Slider> slider = Slider::create({ 10, 110, 223, 30 });
    int shots = 0;
};

// The point (20, 20) lies inside the button's frame (x 10 to 110, y 10 to 50), so tapping it by
// position counts as a second shot.
TEST_F(SimulatorTest, DrivesTheScreenAsAPersonWould)
{
    EXPECT_TRUE(run("tap Shoot"));
    EXPECT_TRUE(run("tap 20 20"));
    EXPECT_EQ(shots, 2);

    EXPECT_TRUE(run("type Copyright \"Pelmo 2024\""));
    EXPECT_EQ(field->text(), "Pelmo 2024");
    EXPECT_TRUE(run("return"));

    EXPECT_TRUE(run("slide Zoom 0.5"));
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);

    auto alert = AlertView::create("Saved", "All done", {}, "OK", { "Again" });
    alert->show();
    EXPECT_TRUE(run("alerts"));
    // The alert's cancel button "OK" is listed before its other button, and the action sheet lists
    // its destructive "Proceed" before "Cancel", which is how the record reports them.
    EXPECT_NE(out.str().find("alert \"Saved\" \"All done\" buttons: \"OK\" \"Again\""), std::string::npos);
    // The alert lies over the screen: its buttons are found first, and pressed.
    EXPECT_TRUE(run("tap Again"));
    EXPECT_FALSE(alert->isVisible());

    auto sheet = ActionSheet::create("Leave?", {}, "Cancel", "Proceed");
    sheet->showInView(window);
    EXPECT_TRUE(run("alerts"));
    EXPECT_NE(out.str().find("action sheet \"Leave?\" buttons: \"Proceed\" \"Cancel\""), std::string::npos);
    EXPECT_FALSE(run("press Later"));
    EXPECT_TRUE(run("press Proceed"));
    EXPECT_FALSE(sheet->isVisible());

    EXPECT_TRUE(run("tree"));
    EXPECT_NE(out.str().find("  Button (10 10 100 40) title \"Shoot\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  Slider (10 110 223 30) \"Zoom\" value 0.5"), std::string::npos) << out.str();
}

// The sheet is presented with animation. `wait 0.1` lets time pass without finishing the slide,
// while a tap first lets the slide finish and then lands on the Done button, so exactly one tap
// arrives.
TEST_F(SimulatorTest, ActsOnAScreenOnceItHasSlidInButWaitsAlongsideIt)
{
    auto below = std::make_shared<ViewController>();
    window->addSubview(below->view());
    auto sheet = std::make_shared<ViewController>();
    auto done = Button::create(ButtonType::RoundedRect, { 10, 200, 100, 40 });
    done->setTitle("Done", ControlState::Normal);
    int taps = 0;
    done->addAction([&](Control&) { ++taps; }, ControlEvents::TouchUpInside);
    sheet->view()->addSubview(done);
    below->presentModalViewController(sheet, true);

    EXPECT_TRUE(run("wait 0.1"));
    EXPECT_TRUE(ScreenSlides::shared().isRunning()) << "waiting is no action";
    EXPECT_TRUE(run("tap Done"));
    EXPECT_FALSE(ScreenSlides::shared().isRunning());
    EXPECT_EQ(taps, 1) << "a tap on a sliding screen would be lost";
}

// Each error names what the screen does offer, so a script writer can correct the name; `wait`
// refuses negative, infinite, overflowing and NaN durations alike.
TEST_F(SimulatorTest, SaysWhatItCannotDo)
{
    const std::pair<const char*, const char*> cases[] = {
        { "launch rockets", "error: unknown command \"launch\" (try help)" },
        { "tap Nothing",
            "error: nothing on the screen is called \"Nothing\"; the names on the screen: Shoot, Copyright, Zoom" },
        { "type Shoot text", "error: no text field is called \"Shoot\"; the text fields on the screen: Copyright" },
        { "press OK", "error: no alert is showing" },
        { "slide Shoot 1", "error: no slider is called \"Shoot\"; the sliders on the screen: Zoom" },
        { "slide Zoom far", "error: usage: slide SLIDER VALUE" },
        { "wait -1", "error: usage: wait SECONDS" },
        { "wait inf", "error: usage: wait SECONDS" },
        { "wait 1e400", "error: usage: wait SECONDS" },
        { "wait nan", "error: usage: wait SECONDS" },
        { "return", "error: no field is being edited" },
        { "pinch 160 300 40", "error: usage: pinch X Y FROM TO" },
        { "twofinger 1 2 3 4 5 far", "error: usage: twofinger X1 Y1 X2 Y2 DX DY" },
    };
    for (const auto& [line, message] : cases) {
        out.str("");
        EXPECT_FALSE(run(line)) << line;
        EXPECT_EQ(out.str(), std::string(message) + "\n") << line;
    }
    // A hidden button no longer counts as on the screen, so it drops out of the list of names.
    button->setHidden(true);
    out.str("");
    EXPECT_FALSE(run("tap Shoot"));
    EXPECT_EQ(
        out.str(), "error: nothing on the screen is called \"Shoot\"; the names on the screen: Copyright, Zoom\n");

    auto alert = AlertView::create("Leave?", "", {}, "Stay", { "Leave now" });
    alert->show();
    out.str("");
    EXPECT_FALSE(run("press Go"));
    // A button title containing a blank is shown in quotes in the list, and a one-word title is
    // not.
    EXPECT_EQ(out.str(), "error: the alert has no button \"Go\"; its buttons: Stay, \"Leave now\"\n");
}

// In the help listing, each command's line starts with two spaces and begins with the command's
// name; the listing ends at the first line that does not. Every example line that follows a
// command's "Example" heading must start with that same command.
TEST_F(SimulatorTest, ExplainsEachCommandWithExamplesOfItsOwn)
{
    ASSERT_TRUE(run("help"));
    std::istringstream list(out.str());
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line) && line.starts_with("  ");)
        names.push_back(Simulator::splitWords(line).front());
    ASSERT_GT(names.size(), 40u);
    for (const auto& name : names) {
        out.str("");
        ASSERT_TRUE(run("help " + name)) << name;
        const auto text = out.str();
        const auto examples = text.find("Example");
        ASSERT_NE(examples, std::string::npos) << text;
        std::istringstream lines(text.substr(text.find('\n', examples) + 1));
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(Simulator::splitWords(line).front(), name) << text;
    }
    out.str("");
    ASSERT_TRUE(run("help tap"));
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "tap LABEL | X Y");
    EXPECT_NE(out.str().find("\n  tap \"Vudod Uviz\"\n"), std::string::npos) << out.str();
    out.str("");
    EXPECT_FALSE(run("help launch"));
    EXPECT_EQ(out.str(), "error: no command \"launch\" (help lists them)\n");
}

// A view that draws its parts itself (as a GL grid draws its thumbnails) names them, and a tap
// by one of those names lands on its middle.
class CellsView : public View {
public:
    using View::View;

    // The frames are relative to the view, and the third field is the description that `tree`
    // prints after the label.
    std::vector<AccessibilityElement> accessibilityElements() const override
    {
        return { { "Thumbnail 1", { 0, 0, 80, 80 }, "photo" },
            { "Thumbnail 2", { 80, 0, 80, 80 }, "video, selected" } };
    }
    // Records the first touch's location in the view's own coordinates, so the test can check
    // where a tap by element name landed.
    void touchesEnded(const Touches& touches, const Event&) override
    {
        taps.push_back(touches.front()->locationInView(this));
    }

    std::vector<Point> taps;
};

// "Thumbnail 2" spans x 80 to 160 and y 0 to 80 within the view, so its middle is (120, 40).
TEST_F(SimulatorTest, TapsAndListsThePartsAViewDrawsItself)
{
    auto cells = std::make_shared<CellsView>(Rect { 0, 200, 320, 80 });
    window->addSubview(cells);
    EXPECT_TRUE(run("tap \"Thumbnail 2\""));
    EXPECT_EQ(cells->taps, (std::vector<Point> { { 120, 40 } }));
    EXPECT_TRUE(run("tree"));
    EXPECT_NE(out.str().find("CellsView (0 200 320 80)\n    element (0 0 80 80) \"Thumbnail 1\" photo\n"
                             "    element (80 0 80 80) \"Thumbnail 2\" video, selected\n"),
        std::string::npos)
        << out.str();
    out.str("");
    // The failure message lists the drawn elements' labels after the real controls, quoted because
    // each contains a blank.
    EXPECT_FALSE(run("tap \"Thumbnail 3\""));
    EXPECT_NE(out.str().find("Zoom, \"Thumbnail 1\", \"Thumbnail 2\"\n"), std::string::npos) << out.str();
}

TEST_F(SimulatorTest, AScriptsFailureNamesItsLine)
{
    const auto script = home_.root() / "session.txt";
    std::ofstream(script) << "# a comment\ntap Shoot\n\ntap Nothing\ntap Shoot\n";
    EXPECT_FALSE(simulator.runScript(script));
    EXPECT_NE(
        out.str().find("> tap Nothing\nerror: line 4: nothing on the screen is called \"Nothing\""), std::string::npos)
        << out.str();
    EXPECT_EQ(shots, 2) << "the script goes on after a failure";
    out.str("");
    EXPECT_FALSE(run("tap Nothing"));
    EXPECT_TRUE(out.str().starts_with("error: nothing")) << "a line typed later has no line number";
}

// A folder opens as a stream whose first read fails: that is no empty script.
TEST_F(SimulatorTest, AScriptThatCannotBeReadFails)
{
    // A folder and a missing file both fail with the same message, instead of running as an empty
    // script.
    for (const auto& script : { home_.root(), home_.root() / "missing.txt" }) {
        out.str("");
        EXPECT_FALSE(simulator.runScript(script)) << script;
        EXPECT_EQ(out.str(), "error: cannot read " + script.string() + "\n");
    }
}

// The backslash-b in a typed text deletes one character. "Pelmp" plus a backspace gives "Pelm",
// then "o 20255" gives "Pelmo 20255", and the final backspace leaves "Pelmo 2025".
TEST_F(SimulatorTest, CorrectsTypedTextAndTapsSegmentsByTitle)
{
    EXPECT_TRUE(run("type Copyright \"Pelmp\\bo 20255\\b\""));
    EXPECT_EQ(field->text(), "Pelmo 2025");
    EXPECT_TRUE(run("clear Copyright"));
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(run("type Copyright Mine"));
    EXPECT_EQ(field->text(), "Mine");

    // A segment is tapped by its title. Each tap moves the selection to a different segment, so
    // each of the three taps fires ValueChanged, and a hidden control cannot be tapped at all.
    auto kinds = SegmentedControl::create({ "All(4)", "Photos(2)", "Videos(1)" }, { 0, 150, 320, 30 });
    int changes = 0;
    kinds->addAction([&](Control&) { ++changes; }, ControlEvents::ValueChanged);
    window->addSubview(kinds);
    const std::pair<const char*, int> taps[] = { { "Videos(1)", 2 }, { "Photos(2)", 1 }, { "All(4)", 0 } };
    for (const auto& [title, index] : taps) {
        EXPECT_TRUE(run(std::string("tap ") + title)) << title;
        EXPECT_EQ(kinds->selectedSegmentIndex(), index) << title;
    }
    EXPECT_EQ(changes, 3);
    kinds->setHidden(true);
    EXPECT_FALSE(run("tap Photos(2)"));
}

// A suggestion is offered for a name one letter off or differing only in case, and none for a name
// with no close match. A refused name never creates a key in the store.
TEST_F(SimulatorTest, RefusesAnUnknownSettingNamingCloseOnes)
{
    auto& defaults = UserDefaults::standard();
    const std::pair<const char*, const char*> refused[] = {
        { "setting TimerLimt 5", "error: no setting TimerLimt; did you mean TimerLimit?\n" },
        { "setting timerlimit 5", "error: no setting timerlimit; did you mean TimerLimit?\n" },
        { "setting Rockets on", "error: no setting Rockets\n" },
        { "setting Rockets", "error: no setting Rockets\n" },
    };
    for (const auto& [line, message] : refused) {
        out.str("");
        EXPECT_FALSE(run(line)) << line;
        EXPECT_EQ(out.str(), message) << line;
    }
    EXPECT_TRUE(defaults.objectForKey("TimerLimt").isNull());
    EXPECT_TRUE(defaults.objectForKey("timerlimit").isNull());
    EXPECT_TRUE(run("setting TimerLimit 5"));
    EXPECT_EQ(defaults.integerForKey("TimerLimit"), 5);
}

namespace {

// Every key the sources read through the settings store: the name or text given to each read, and
// to each helper that reads the key it is given, with each name's text from its definition.
std::set<std::string> keysReadInSources()
{
    // Collects the text of every header and source file under the three folders, keyed by path.
    std::map<std::string, std::string> files;
    for (const char* folder : { "Classes", "Platform", "Clients" }) {
        for (const auto& entry :
            std::filesystem::recursive_directory_iterator(std::string(PELMO_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() == ".h" || entry.path().extension() == ".cpp") {
                std::ifstream file(entry.path());
                files[entry.path().string()] = { std::istreambuf_iterator<char>(file), {} };
            }
        }
    }
    // The store itself reads whatever it is asked for.
    std::erase_if(files, [](const auto& file) { return file.first.ends_with("Foundation/UserDefaults.cpp"); });
    // These are the store's typed read methods; any call to one of them, or to a helper found
    // below, counts as a read.
    const std::string reads = "(?:object|bool|integer|float|double|string|array|dictionary|data)ForKey";
    // Finds constants such as `constexpr const char* limit = "TimerLimit";`, so that a read given
    // the constant's name can be turned into its text.
    const std::regex definition(R"re(constexpr [\w:* ]+ (\w+) = "(\w*)";)re");
    // Finds functions that take a `std::string_view` parameter. A function counts as a reader when
    // the same file also passes a parameter of that name to a read method; its name is then added
    // to the list of reader names.
    const std::regex helper(R"re(\b(\w+)\(std::string_view (\w+)[,)])re");
    // A multimap keeps every text that one constant name is given across files, and each of those
    // texts is taken as a key.
    std::multimap<std::string, std::string> texts;
    std::string readers = reads;
    for (const auto& [name, text] : files) {
        for (std::sregex_iterator at(text.begin(), text.end(), definition), end; at != end; ++at)
            texts.emplace((*at)[1], (*at)[2]);
        for (std::sregex_iterator at(text.begin(), text.end(), helper), end; at != end; ++at) {
            if (std::regex_search(text, std::regex(reads + "\\(" + (*at)[2].str() + "\\)")))
                readers += "|" + (*at)[1].str();
        }
    }
    // Matches a call to any reader whose first argument is either a string literal (group 1) or a
    // name with an optional `A::B::` qualifier (group 2). For example,
    // `integerForKey(Keys::limit)` yields `limit`, which the constants found above map to
    // "TimerLimit".
    const std::regex call("\\b(?:" + readers + R"re()\(\s*(?:"([^"]*)"|(?:\w+::)*(\w+))\s*[,)])re");
    std::set<std::string> keys;
    for (const auto& [name, text] : files) {
        for (std::sregex_iterator at(text.begin(), text.end(), call), end; at != end; ++at) {
            if ((*at)[1].matched)
                keys.insert((*at)[1]);
            for (auto [first, last] = texts.equal_range((*at)[2]); first != last; ++first)
                keys.insert(first->second);
        }
    }
    return keys;
}

}

// A key the application reads but `setting` refused could not be set from a script at all.
TEST_F(SimulatorTest, EveryKeyTheApplicationReadsIsASetting)
{
    // The four known keys show the scan is finding reads at all, before each key found is checked
    // against `setting`.
    const auto keys = keysReadInSources();
    for (const char* known : { "TimerLimit", "MailOutboxEnabled", "TwitterFollowAccount", "FlickrRESTURL" })
        ASSERT_TRUE(keys.contains(known)) << known << " was not found: the scan misses reads";
    for (const auto& key : keys) {
        out.str("");
        // Giving no value only reads the setting, so nothing changes; only the absence of "no
        // setting" in the output is checked.
        run("setting " + key);
        EXPECT_EQ(out.str().find("no setting"), std::string::npos) << out.str();
    }
}

namespace {

// The settings file as text, the credentials file beside it left out.
std::string settingsFileText()
{
    // Writes the store to disk first, so the files read below hold every value set so far.
    EXPECT_TRUE(UserDefaults::standard().synchronize());
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(Paths::preferencesDirectory())) {
        if (entry.path().string().ends_with(".credentials.plist"))
            continue;
        std::ifstream file(entry.path());
        text.append(std::istreambuf_iterator<char>(file), {});
    }
    return text;
}

}

// What the credentials file keeps is set from a script but never written back on the console,
// nor into the settings file.
TEST_F(SimulatorTest, ASecretSettingIsNotShown)
{
    // Each secret can be read back through the store, while the console only says that it is set
    // and the settings file never holds the value.
    for (const std::string key : { "TwitterConsumerSecret", "BingAppID" }) {
        out.str("");
        EXPECT_TRUE(run("setting " + key + " abc123"));
        EXPECT_EQ(UserDefaults::standard().stringForKey(key), "abc123");
        EXPECT_TRUE(run("setting " + key));
        EXPECT_EQ(out.str(), key + " is set (kept in the credentials file, not shown)\n");
        EXPECT_EQ(settingsFileText().find("abc123"), std::string::npos) << key;
    }
}

// Whatever the password looks like (a number, "on"), only its hash is kept, and reading it back
// says only whether one is set.
TEST_F(SimulatorTest, APasswordIsKeptOnlyAsItsHash)
{
    // The four passwords cover a number, a decimal, the word "on" and plain text. Each is stored
    // only as a "pbkdf2-sha256$" hash, the settings file does not hold it as a value between tags,
    // and an empty value clears it.
    EXPECT_TRUE(run("setting Password"));
    EXPECT_EQ(out.str(), "Password is not set\n");
    for (const std::string password : { "1234", "4321.5", "on", "sesame" }) {
        SCOPED_TRACE(password);
        out.str("");
        ASSERT_TRUE(run("setting Password " + password));
        EXPECT_TRUE(UserDefaults::standard().stringForKey("Password").value_or("").starts_with("pbkdf2-sha256$"));
        EXPECT_TRUE(VKLockPassword::verify(password));
        EXPECT_EQ(settingsFileText().find(">" + password + "<"), std::string::npos);
        EXPECT_TRUE(run("setting Password"));
        EXPECT_EQ(out.str(), "Password is set (only its hash is kept)\n");
    }
    EXPECT_TRUE(run("setting Password \"\""));
    EXPECT_FALSE(VKLockPassword::isSet());
}

// Only a value the settings screens could give is stored, as they store it; anything else is
// refused with what the setting takes, and changes nothing.
TEST_F(SimulatorTest, StoresOnlyAValueTheSettingTakes)
{
    // Each value is stored in the type its setting uses: a short for TimerLimit and
    // ShowDefaultCamera, a float for the time-lapse duration, a bool for ToggleDate, a long for
    // the session expiry, and text for the others.
    const std::pair<std::string, Value> stored[] = {
        { "TimerLimit 10", Value::fromShort(10) },
        { "TimeLapseDurationKey 1.5", Value(1.5f) },
        { "ToggleDate on", Value(true) },
        { "ShowDefaultCamera on", Value::fromShort(1) },
        { "CopyrightText \"\u00a9 Ann\"", Value("\u00a9 Ann") },
        { "ProductPageURL http://127.0.0.1:8000/products.html", Value("http://127.0.0.1:8000/products.html") },
        { "FBSessionExpires 1700000000", Value::fromLong(1700000000) },
    };
    for (const auto& [line, value] : stored) {
        EXPECT_TRUE(run("setting " + line)) << out.str();
        EXPECT_EQ(UserDefaults::standard().objectForKey(Simulator::splitWords(line)[0]), value) << line;
    }

    const std::string timer = "TimerLimit takes a whole number from 2 to 10";
    const std::string copyright = "CopyrightText takes a text of 1 to 100 characters, none of them a control character";
    const std::pair<std::string, std::string> refused[] = {
        { "TimerLimit abc", timer },
        { "TimerLimit \"\"", timer },
        { "TimerLimit 1e400", timer },
        { "TimerLimit nan", timer },
        { "TimerLimit 11", timer },
        { "TimerLimit 2.5", timer },
        { "ToggleDate banana", "ToggleDate takes on or off" },
        { "MailOutboxEnabled 1", "MailOutboxEnabled takes on or off" },
        { "TimeLapseDurationKey 1e12", "TimeLapseDurationKey takes 0.5, 1, 1.5 or 2" },
        { "TimeLapseDurationKey 0.7", "TimeLapseDurationKey takes 0.5, 1, 1.5 or 2" },
        { "CopyrightColor red", "CopyrightColor takes a colour, chosen with a colour box of the Copyright screen" },
        { "SelectedTags Beach", "SelectedTags takes tags, chosen on the Tags screen" },
        { "CopyrightText " + std::string(10 * 1024 * 1024, 'x'), copyright },
        { "CopyrightText \"\"", copyright },
        { "CopyrightText \"a\tb\"", copyright },
        { "ProductPageURL ftp://127.0.0.1/",
            "ProductPageURL takes an http:// or https:// address without blanks, or \"\" for none" },
        { "FBSessionExpires soon", "FBSessionExpires takes a whole number from 0 to 1000000000000000" },
        { "Password " + std::string(65, 'p'), "Password takes a password of up to 64 characters, or \"\" for none" },
    };
    // The trace shows only the first 40 characters, because one refused line carries ten mebibytes
    // of text. Each refusal must leave the stored value equal to what it was before the command.
    for (const auto& [line, takes] : refused) {
        const auto key = Simulator::splitWords(line)[0];
        SCOPED_TRACE(line.substr(0, 40));
        const auto before = UserDefaults::standard().objectForKey(key);
        out.str("");
        EXPECT_FALSE(run("setting " + line));
        EXPECT_EQ(out.str(), "error: " + takes + "; it is left as it was\n");
        EXPECT_EQ(UserDefaults::standard().objectForKey(key), before);
    }
}

// One such byte used to be accepted, and the next launch found an unreadable settings file and
// started without any setting, the lock password or the account keys.
TEST_F(SimulatorTest, TextTheSettingsFileCannotHoldIsRefusedAndTheNextLaunchKeepsEverySetting)
{
    // Three settings are stored before the bad texts are tried. After each text is refused for all
    // three keys, a restart shows the settings file still loads and still holds every one of them.
    ASSERT_TRUE(run("setting TimerLimit 7"));
    ASSERT_TRUE(run("setting Password Secret-1"));
    ASSERT_TRUE(run("setting TwitterConsumerKey key-1"));
    for (const std::string text : { "a\xFF"
                                    "b",
             "a\x80"
             "b",
             "\xC0\xAF", "\xED\xA0\x80", "a\xE2\x82",
             "a\x01"
             "b",
             "\xEF\xBF\xBE" }) {
        SCOPED_TRACE(testing::PrintToString(text));
        for (const char* key : { "CopyrightText", "TwitterConsumerKey", "Password" })
            EXPECT_FALSE(run(std::string("setting ") + key + " \"" + text + "\""));
    }
    ASSERT_TRUE(UserDefaults::standard().synchronize());

    TestHome::simulateRestart();
    out.str("");
    EXPECT_TRUE(run("setting TimerLimit"));
    EXPECT_EQ(out.str(), "TimerLimit = 7\n");
    EXPECT_TRUE(VKLockPassword::verify("Secret-1"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("TwitterConsumerKey"), "key-1");
}

// Keeps, for every delivery to it, the phase and where the fingers are.
class TwoFingerView : public View {
public:
    using View::View;

    // Every phase is recorded the same way, so the test can read the whole gesture back in order.
    void touchesBegan(const Touches& touches, const Event& event) override { record("began", touches, event); }
    void touchesMoved(const Touches& touches, const Event& event) override { record("moved", touches, event); }
    void touchesEnded(const Touches& touches, const Event& event) override { record("ended", touches, event); }

    struct Delivery {
        std::string phase;
        std::size_t changed;
        std::vector<Point> fingers;
    };
    std::vector<Delivery> deliveries;

private:
    // `changed` counts only the touches that changed in this delivery, while `fingers` holds every
    // touch in the event, in the view's own coordinates.
    void record(const char* phase, const Touches& touches, const Event& event)
    {
        Delivery delivery { phase, touches.size(), {} };
        for (const auto& touch : event.allTouches)
            delivery.fingers.push_back(touch->locationInView(this));
        deliveries.push_back(std::move(delivery));
    }
};

// The surface starts 200 points down the window, so the window point (160, 300) is (160, 100) in
// the view. A pinch from 40 to 160 ends with the fingers 80 either side of it, at x 80 and 240.
TEST_F(SimulatorTest, PinchesAndDragsWithTwoFingers)
{
    auto surface = std::make_shared<TwoFingerView>(Rect { 0, 200, 320, 280 });
    surface->setMultipleTouchEnabled(true);
    window->addSubview(surface);
    const auto distance = [](const std::vector<Point>& fingers) {
        return std::hypot(fingers[1].x - fingers[0].x, fingers[1].y - fingers[0].y);
    };

    EXPECT_TRUE(run("pinch 160 300 40 160"));
    const auto& pinch = surface->deliveries;
    ASSERT_GE(pinch.size(), 4u);
    // Each finger begins in a delivery of its own, so there are two "began" deliveries. Every move
    // after them spreads the fingers further apart, and one final delivery ends both fingers.
    EXPECT_EQ(pinch[0].phase, "began");
    EXPECT_EQ(pinch[1].phase, "began");
    EXPECT_EQ(pinch.back().phase, "ended");
    EXPECT_EQ(pinch.back().changed, 2u);
    double last = distance(pinch[1].fingers);
    EXPECT_DOUBLE_EQ(last, 40.0);
    for (std::size_t i = 2; i + 1 < pinch.size(); ++i) {
        EXPECT_EQ(pinch[i].phase, "moved");
        EXPECT_EQ(pinch[i].changed, 2u);
        ASSERT_EQ(pinch[i].fingers.size(), 2u);
        EXPECT_GT(distance(pinch[i].fingers), last) << i;
        last = distance(pinch[i].fingers);
    }
    EXPECT_DOUBLE_EQ(last, 160.0);
    // Centred on the point, in the view's own coordinates.
    EXPECT_EQ(pinch.back().fingers[0], (Point { 80, 100 }));
    EXPECT_EQ(pinch.back().fingers[1], (Point { 240, 100 }));

    surface->deliveries.clear();
    // The fingers stay 80 apart while both move by (0, -30). Starting at window y 240, they end at
    // y 210, which is 10 in the view's coordinates.
    EXPECT_TRUE(run("twofinger 120 240 200 240 0 -30"));
    const auto& drag = surface->deliveries;
    ASSERT_GE(drag.size(), 4u);
    for (const auto& delivery : drag)
        if (delivery.fingers.size() == 2)
            EXPECT_DOUBLE_EQ(distance(delivery.fingers), 80.0);
    EXPECT_EQ(drag.back().fingers[0], (Point { 120, 10 }));
    EXPECT_EQ(drag.back().fingers[1], (Point { 200, 10 }));
}

// A batch holding a built-in name ("tap") or a name repeated within it (the second "count") makes
// addCommands report each clash and return false. The first "count" is still added, and `tap`
// keeps its original behaviour, so `runs` is 1 and `shots` is 1.
TEST_F(SimulatorTest, RefusesASecondCommandOfOneName)
{
    EXPECT_TRUE(simulator.commandsAreUnique()) << out.str();
    out.str("");
    int runs = 0;
    auto counting = [&](Simulator&, const std::vector<std::string>&) { return ++runs > 0; };
    EXPECT_FALSE(simulator.addCommands({ { "count", "", "counts", { "count" }, counting },
        { "tap", "", "shadows tap", { "tap" }, counting }, { "count", "", "again", { "count" }, counting } }));
    EXPECT_EQ(out.str(), "error: duplicate command \"tap\"\nerror: duplicate command \"count\"\n");
    EXPECT_TRUE(run("count"));
    EXPECT_TRUE(run("tap Shoot"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(shots, 1);
}

}

namespace {

// Records the path of every clicked link and refuses the load, so the page stays in place for the
// next tap.
class LinkRecorder : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequestNavigationType(
        WebView&, const URLRequest& request, WebViewNavigationType type) override
    {
        if (type == WebViewNavigationType::LinkClicked)
            followed.push_back(request.url.path());
        return false;
    }
    std::vector<std::string> followed;
};

// A page in a web view that fills the window below a bar.
class SimulatorWebPage : public ::testing::Test {
protected:
    // The web view starts at y 40 and fills the rest of the window, below where a bar would sit.
    SimulatorWebPage()
    {
        Application::reset();
        window->makeKeyAndVisible();
        page->setDelegate(links);
        window->addSubview(page);
    }
    ~SimulatorWebPage() override { Application::reset(); }

    // The base URL turns the page's relative links into paths such as "/allow". The function then
    // runs the main loop until the page has finished loading.
    void show(const std::string& html)
    {
        page->loadHTMLStringBaseURL(html, *URL::parse("http://127.0.0.1/page"));
        ASSERT_TRUE(pelmo::test::runMainUntil([&] { return !page->isLoading(); }));
    }

    TestHome home;
    std::shared_ptr<Window> window = Window::create({ 0, 0, 320, 480 });
    std::shared_ptr<WebView> page = WebView::create({ 0, 40, 320, 440 });
    std::shared_ptr<LinkRecorder> links = std::make_shared<LinkRecorder>();
    std::ostringstream out;
    Simulator simulator { out };
};

}

// A page's links are tapped by their text, as a person taps what the page shows.
TEST_F(SimulatorWebPage, TapsALinkOfThePageByItsText)
{
    // The link text " Allow " is found by "Allow" with its blanks ignored, while the shorter
    // "Allo" finds nothing. The recorded paths follow the order of the taps.
    show("<p>Allow this application?</p><p><a href='/allow'> Allow </a></p><p><a href='/deny'>Don't Allow</a></p>");
    EXPECT_TRUE(simulator.execute("tap \"Don't Allow\"")) << out.str();
    EXPECT_TRUE(simulator.execute("tap Allow")) << out.str();
    EXPECT_FALSE(simulator.execute("tap Allo"));
    EXPECT_EQ(links->followed, (std::vector<std::string> { "/deny", "/allow" }));
}

// A form's field is typed into by its label (a label element around it or naming it in `for`) or by
// its name; a name that reaches no field gets the list of those that do.
TEST_F(SimulatorWebPage, TypesIntoAFormFieldByItsLabelOrItsName)
{
    // One field is named by a label that refers to it with `for`, and another by a label wrapping
    // it; every field is also reachable by its `name`. The text "Remember" sits in a paragraph
    // rather than a label, so it names nothing.
    show("<form action='/session' method='post'>"
         "<label for='user'>Username or email</label><input id='user' name='session[user]'>"
         "<label>Password <input type='password' name='session[password]'></label>"
         "<p>Remember</p><input name='remember'></form>");
    const auto text = [](const std::string& name) {
        auto field = std::dynamic_pointer_cast<TextField>(ScreenNames::findView(name, ScreenNames::Kind::TextField));
        return field ? field->text() : "(no field)";
    };
    // `type` adds to what a field already holds, so "ann" followed by "e" gives "anne", even
    // though the two were typed through different names for the same field.
    EXPECT_TRUE(simulator.execute("type \"Username or email\" ann")) << out.str();
    EXPECT_TRUE(simulator.execute("type session[user] e")) << out.str();
    EXPECT_EQ(text("session[user]"), "anne");
    EXPECT_TRUE(simulator.execute("type Password secret")) << out.str();
    EXPECT_EQ(text("session[password]"), "secret");
    out.str("");
    EXPECT_FALSE(simulator.execute("type Remember yes"));
    EXPECT_EQ(out.str(),
        "error: no text field is called \"Remember\"; the text fields on the screen: \"Username or email\", "
        "session[user], Password, session[password], remember\n");
}
