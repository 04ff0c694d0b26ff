/*
 * Drives the photo editor controller through the EditorFixture helpers. Each test adds photos to
 * the store and opens them in the editor. It then taps buttons, posts tool notifications or calls
 * editor methods directly, and checks the dirty level, the buttons, sheets and alerts, the files
 * on disk and the database rows. Sizes and pixels of saved files are read by short Python scripts
 * that use PIL. Table-driven tests build a fresh record per row and pop the editor or clear
 * effects at the end, so each row starts from the same screen. FailingBitmaps turns bitmap
 * creation off for exactly the scope it lives in.
 */
#include "Classes/ImageEdit/EditedPhotoRendering.h"
#include "Classes/ImageEdit/EditorFixture.h"
#include "Classes/ImageEdit/Rendering/BufferRendering.h"
#include "Classes/ImageEdit/VKEditPreview.h"
#include "Classes/Model/ImageResize.h"
#include "Classes/Model/VKDeviceHelpers.h"
#include "Classes/OpenGL/NXMediaBrowserDataSource.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Classes/Share/ShareViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/BitmapContext.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Services/Device.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Compositor.h"
#include "Platform/UI/Label.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// Effect type ids for addEffectWithValues. EffectsInfoTest lists filters as 0 to 6 and adjustments
// as 7 to 13, so negative is a filter and contrast an adjustment.
constexpr int negative = 2;
constexpr int contrast = 10;

// Prints the image's size and its EXIF orientation entry, with 1 when the entry is absent. For
// example, an unturned 400 x 300 file gives "400x300 1", so one string comparison checks both size
// and orientation.
const char* const sizeScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print("%dx%d %s" % (im.size[0], im.size[1], im.getexif().get(0x0112, 1)))
)";

class VKEditControllerTest : public EditorFixture {
protected:
    // The script's printed line for the file, compared whole against strings such as "800x600 1".
    std::string sizeOf(const std::filesystem::path& path) { return python(sizeScript, { path.string() }); }

    // Whole-file bytes, used to prove a file was left unchanged, or rewritten exactly.
    std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) { return pelmo::test::readFileBytes(path); }
};

// While it lives no bitmap context can be made, as when memory runs out.
struct FailingBitmaps {
    // Every bitmap context creation fails from here on, until the destructor runs.
    FailingBitmaps() { BitmapContext::setCreationFailsForTesting(true); }
    // Switches creation back on when the scope ends, so later taps and tests can draw again.
    ~FailingBitmaps() { BitmapContext::setCreationFailsForTesting(false); }
};

// What the screen shows for one state of the photo.
struct StateCase {
    const char* name;
    // Whether a negative effect is stored on the record before the editor opens it.
    bool effects;
    // Whether the stamp is toggled on after opening.
    bool stamp;
    // Notification name posted as if that tool had applied a change, or null for no tool.
    const char* tool;
    // Passed to addPhoto; it decides which of the two leaving questions is asked.
    bool savedBefore;
    // Expected value of isPhotoDirty.
    int dirtyLevel;
    bool saveEnabled;
    bool resetEnabled;
    // Title expected on the sheet shown by Back, or null when Back leaves without asking.
    const char* sheetTitle;
};

TEST_F(VKEditControllerTest, TheDirtyLevelDrivesSaveResetAndTheQuestionOnLeaving)
{
    const char* changes = "Proceed without saving the changes?";
    const char* photoQuestion = "Proceed without saving the photo?";
    // As the rows show, the level is 0 only for a clean, saved photo, and 1 for a clean photo
    // never saved. Effects or the stamp give 2. A tool alone gives 3, but effects plus a tool stay
    // at 2. Save is on whenever the level is above 0. Reset is on only with effects or the stamp,
    // never for a tool's change. A never-saved photo always gets the photo question.
    const StateCase cases[] = {
        { "clean saved", false, false, nullptr, true, 0, false, false, nullptr },
        { "clean never saved", false, false, nullptr, false, 1, true, false, photoQuestion },
        { "effects saved", true, false, nullptr, true, 2, true, true, changes },
        { "effects never saved", true, false, nullptr, false, 2, true, true, photoQuestion },
        { "stamp saved", false, true, nullptr, true, 2, true, true, changes },
        { "crop saved", false, false, "CropAppliedNotification", true, 3, true, false, changes },
        { "flash saved", false, false, "FlashAppliedNotification", true, 3, true, false, changes },
        { "rotation never saved", false, false, "RotationAppliedNotification", false, 3, true, false, photoQuestion },
        { "effects and flash saved", true, false, "FlashAppliedNotification", true, 2, true, true, changes },
    };
    for (const StateCase& state : cases) {
        SCOPED_TRACE(state.name);
        // Every row uses a new record, so nothing carries over from the previous row except what
        // the editor kept.
        auto record = addPhoto(photo(64, 48), state.savedBefore);
        // Added before open so the editor reads the effect when it loads the photo.
        if (state.effects)
            record->addEffectWithValues(negative, 1.0f);
        open(record);
        if (state.stamp)
            editor->toggleCopyright();
        if (state.tool) {
            // The notification is posted while the editor is open; reappear then brings the editor
            // back to the front so it picks up the applied change, as on returning from the tool.
            NotificationCenter::defaultCenter().post(state.tool);
            reappear();
        }
        EXPECT_EQ(editor->isPhotoDirty(), state.dirtyLevel);
        EXPECT_EQ(button("Save")->isEnabled(), state.saveEnabled);
        EXPECT_EQ(button("Reset")->isEnabled(), state.resetEnabled);

        // Clears the sheet record, so shownSheets in the else branch sees only what this Back tap
        // showed.
        ActionSheet::resetRecord();
        tap("Back");
        if (state.sheetTitle) {
            ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
            EXPECT_EQ(ActionSheet::visibleSheets()[0]->title(), localizedString(state.sheetTitle));
            // Cancel must keep the editor on screen; the test then pops it itself, so the next row
            // opens from the same stack.
            EXPECT_TRUE(ActionSheet::visibleSheets()[0]->pressButtonWithTitle(localizedString("Cancel")));
            EXPECT_TRUE(editorShown());
            search->popViewController(false);
        } else {
            EXPECT_TRUE(ActionSheet::shownSheets().empty());
            EXPECT_FALSE(editorShown());
        }
        // Drops any effect this row stored before the next row runs.
        record->removeAllEffects();
    }
}

TEST_F(VKEditControllerTest, TheBrowserActionOpensANewBrowserShowingEveryTagOnceTheChangesMayGo)
{
    auto browser = std::make_shared<ViewController>();
    // displayQuickRoll uses this opener, so the test can check that this exact controller ends up
    // on top. The opener is reset at the end.
    VKEditController::setQuickRollOpener([browser] { return browser; });
    // The shared data source holds the tag filter that leaving must clear.
    auto list = NXMediaBrowserDataSource::sharedMediaBrowserDataSource();
    auto record = addPhoto(photo(64, 48));
    record->addEffectWithValues(negative, 1.0f);
    open(record);

    // With an effect unsaved, the person is asked first, and "Cancel" stays.
    list->setMTagString(std::string("beach"));
    // With an unsaved negative effect the editor asks before leaving.
    editor->displayQuickRoll();
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
    EXPECT_EQ(ActionSheet::visibleSheets()[0]->title(), localizedString("Proceed without saving the changes?"));
    EXPECT_TRUE(ActionSheet::visibleSheets()[0]->pressButtonWithTitle(localizedString("Cancel")));
    settle();
    EXPECT_EQ(search->topViewController(), editor);
    // A cancelled leave keeps the tag filter as it was.
    EXPECT_EQ(list->mTagString(), std::optional<std::string>("beach"));

    editor->displayQuickRoll();
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
    // Proceed leaves the editor for the browser, clears the tag filter so every tag shows, and
    // discards the unsaved effect.
    EXPECT_TRUE(ActionSheet::visibleSheets()[0]->pressButtonWithTitle(localizedString("Proceed")));
    settle();
    EXPECT_EQ(search->topViewController(), browser);
    EXPECT_FALSE(list->mTagString());
    EXPECT_EQ(record->effectCount(), 0);
    // Reset so later tests do not get this browser.
    VKEditController::setQuickRollOpener({});
}

TEST_F(VKEditControllerTest, ProceedingDeletesANeverSavedPhotoAndKeepsASavedOne)
{
    for (const bool saved : { false, true }) {
        SCOPED_TRACE(saved ? "saved" : "never saved");
        auto record = addPhoto(photo(64, 48), saved);
        // Taken before leaving, since a never-saved record is deleted when the person proceeds.
        const std::string id = std::to_string(record->mPrimaryId());
        record->addEffectWithValues(negative, 1.0f);
        open(record);
        // With an unsaved effect, Back asks first, in both rows.
        tap("Back");
        ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
        EXPECT_TRUE(ActionSheet::visibleSheets()[0]->pressButtonWithTitle(localizedString("Proceed")));
        settle();
        EXPECT_FALSE(editorShown());
        EXPECT_EQ(record->effectCount(), 0);
        // The row count shows the outcome: "0\n" means the never-saved photo's row was deleted,
        // and "1\n" means the saved one's was kept.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM Photos WHERE ID = " + id + ";"), saved ? "1\n" : "0\n");
        // The photo's folder goes along with its row.
        EXPECT_EQ(std::filesystem::exists(record->folderPath()), saved);
    }
}

TEST_F(VKEditControllerTest, SavingAppliesTheResolutionOnceAndACropKeepsItsSize)
{
    struct Case {
        int resolution;
        bool crop;
        const char* size;
    };
    // A 1600 x 1200 photo saves as 400 x 300 at resolution 0, 800 x 600 at 1 and full size at 2. A
    // 700 x 500 crop keeps its own size even at resolution 0.
    for (const Case& row : { Case { 0, false, "400x300 1" }, Case { 1, false, "800x600 1" },
             Case { 2, false, "1600x1200 1" }, Case { 0, true, "700x500 1" } }) {
        SCOPED_TRACE(row.resolution);
        // The third argument is the resolution setting the save applies.
        auto record = addPhoto(photo(1600, 1200), false, row.resolution);
        open(record);
        if (row.crop) {
            // Replaces the record's original image with the 700 x 500 region at (100, 100). The
            // crop notification then marks the photo as changed by a tool.
            record->setMOriginialImage(croppedImage(photo(1600, 1200), { 100, 100, 700, 500 }));
            NotificationCenter::defaultCenter().post("CropAppliedNotification");
            reappear();
        }
        tap("Save");
        EXPECT_EQ(sizeOf(record->getAbsouluteMediaPath()), row.size);
        // After a save the row's SaveState reads 2, and Save turns off because nothing is pending.
        EXPECT_EQ(sql("SELECT SaveState FROM Photos WHERE ID = " + std::to_string(record->mPrimaryId()) + ";"), "2\n");
        EXPECT_FALSE(button("Save")->isEnabled());

        // Toggling the stamp makes a second save possible. That save must write the file at the
        // size it already has, not reduce it again.
        editor->toggleCopyright();
        tap("Save");
        EXPECT_EQ(sizeOf(record->getAbsouluteMediaPath()), row.size) << "a second save shrank the photo";
        search->popViewController(false);
    }
}

TEST_F(VKEditControllerTest, APhotoTurnedByItsExifOrientationIsSavedUpright)
{
    // The 40 x 30 photo only creates the record. The script below overwrites its media file with
    // the turned JPEG.
    auto record = addPhoto(photo(40, 30));
    // Stored 400 x 300, to be shown turned a quarter clockwise (orientation 6): upright 300 x 400,
    // red in the upright picture's top-left corner.
    ASSERT_EQ(python(R"(
import sys
from PIL import Image
im = Image.new("RGB", (400, 300), (0, 0, 255))
im.paste((255, 0, 0), (0, 200, 100, 300))
exif = Image.Exif()
exif[0x0112] = 6
im.save(sys.argv[1], quality=95, exif=exif.tobytes())
print("ok")
)",
                  { record->getAbsouluteMediaPath().string() }),
        "ok");
    open(record);
    // Turning the stamp on and off leaves no stamp for savePhoto to draw, so only the orientation
    // handling changes the output.
    editor->toggleCopyright();
    editor->toggleCopyright();
    editor->savePhoto();
    settle();
    // The pixels are turned into the file and the orientation entry is reset to 1, so the saved
    // image is 300 x 400 as it stands.
    EXPECT_EQ(sizeOf(record->getAbsouluteMediaPath()), "300x400 1");
    // Red was pasted into the stored image's bottom-left 100 x 100 corner, at x 0 to 100 and y 200
    // to 300. A quarter clockwise turn carries that corner to the top left, so pixel (20, 20) must
    // be red if the turn went the right way.
    EXPECT_EQ(python(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
r, g, b = im.getpixel((20, 20))
print("red" if r > 200 and b < 60 else "%d,%d,%d" % (r, g, b))
)",
                  { record->getAbsouluteMediaPath().string() }),
        "red");
}

TEST_F(VKEditControllerTest, EffectsAreRenderedIntoTheFullSizeFileAndThenCleared)
{
    const Image source = photo(600, 400);
    auto record = addPhoto(source);
    record->addEffectWithValues(negative, 1.0f);
    record->addEffectWithValues(contrast, 1.6f);
    // Copied before saving, because the save clears the record's effects.
    const _Effects effects = record->effectSet();
    open(record);
    tap("Save");
    EXPECT_EQ(record->effectCount(), 0);
    // A save clears the effects and leaves the editor clean at level 0.
    EXPECT_EQ(editor->isPhotoDirty(), 0);

    // The engine's own render of the same pixels, in the editor's context.
    std::vector<std::uint8_t> pixels(600 * 400 * 4);
    // The source is drawn into a premultiplied RGBA buffer, the same pixel input the engine gets.
    auto context = BitmapContext::wrap(pixels.data(), 600, 400, 600 * 4, BitmapLayout::RGBAPremultipliedLast);
    context->drawImage({ 0, 0, 600, 400 }, source);
    std::vector<std::uint8_t> rendered(pixels.size());
    // Render mode 1 with the copied effects; the result is written out as a PNG reference.
    ASSERT_TRUE(BufferRendering::renderImageToBuffer(pixels.data(), 600, 400, rendered.data(), effects, 1));
    auto expected = BitmapContext::wrap(rendered.data(), 600, 400, 600 * 4, BitmapLayout::RGBAPremultipliedLast);
    const auto reference = home_.root() / "reference.png";
    ASSERT_TRUE(FileManager::writeAtomically(reference, Data(expected->makeImage()->pngData())));
    // The script takes the mean absolute difference per channel and prints the largest of the
    // three.
    const std::string difference = python(R"(
import sys
from PIL import Image, ImageChops, ImageStat
saved = Image.open(sys.argv[1]).convert("RGB")
reference = Image.open(sys.argv[2]).convert("RGB")
print("%.1f" % max(ImageStat.Stat(ImageChops.difference(saved, reference)).mean))
)",
        { record->getAbsouluteMediaPath().string(), reference.string() });
    // Below 3 of 255 on average allows for JPEG loss, but fails if an effect was skipped or
    // applied twice.
    EXPECT_LT(std::stod(difference), 3.0) << difference;
}

TEST_F(VKEditControllerTest, TheStampGoesIntoAllThreeFilesAtTheBottomRightAndThenOff)
{
    // Pure red ink and a known text, so the script can find stamp pixels by colour alone.
    UserDefaults::standard().setObjectForKey(
        Value(Value::Dictionary { { std::string(VKSettingsKeys::CopyrightRed), Value(1.0f) },
            { std::string(VKSettingsKeys::CopyrightGreen), Value(0.0f) },
            { std::string(VKSettingsKeys::CopyrightBlue), Value(0.0f) } }),
        VKSettingsKeys::CopyrightColor);
    UserDefaults::standard().setObjectForKey(Value(std::string("STAMP STAMP")), VKSettingsKeys::CopyrightText);
    // Mid grey, which none of the script's red tests match.
    auto grey = BitmapContext::createImageContext({ 640, 480 }, true, 1.0);
    grey->setFillColor({ 0.5, 0.5, 0.5, 1 });
    grey->fillRect({ 0, 0, 640, 480 });
    auto record = addPhoto(*grey->makeImage());
    open(record);
    tap("Options");
    // Choosing Stamp from the Options menu turns the stamp on and closes the menu.
    tap("Stamp");
    EXPECT_TRUE(editor->mIsCopyrightShown());
    EXPECT_TRUE(editor->editOptionsMenu()->isHidden());
    tap("Save");
    // After saving, the stamp is part of the files and the live stamp flag goes off.
    EXPECT_FALSE(editor->mIsCopyrightShown());
    EXPECT_EQ(sql("SELECT SaveState FROM Photos WHERE ID = " + std::to_string(record->mPrimaryId()) + ";"), "2\n");

    // Red ink per quarter of the bottom tenth and above it: left, right, above.
    const char* const inkScript = R"(
import sys
from PIL import Image
path = sys.argv[1]
if path.endswith(".raw"):
    im = Image.frombytes("RGB", (128, 128), open(path, "rb").read())
else:
    im = Image.open(path).convert("RGB")
w, h = im.size
def red(x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if (lambda p: p[0] > 180 and p[1] < 110 and p[2] < 110)(im.getpixel((x, y))))
band = int(h * 0.88)
print("%s %s %s" % (red(0, band, w // 4, h) > 0, red(w * 3 // 4, band, w, h) > 0, red(0, 0, w, band) > 0))
)";
    // The band starts at 88% of the height; for the 480-pixel-high full file that is row 422. The
    // expected "False True False" means red only in the band's right quarter, none in its left
    // quarter and none above it.
    EXPECT_EQ(python(inkScript, { record->getAbsouluteMediaPath().string() }), "False True False");
    EXPECT_EQ(python(inkScript, { record->getMediumImagePath().string() }), "False True False");
    // The thumbnail gets the stamp as well, in the same corner.
    EXPECT_EQ(python(inkScript, { record->getAbsouluteThumbnailPath().string() }), "False True False");
}

// The preview of a photo as tall as the screen lies partly under the bottom bar; its stamp is
// shown above the bar, whole, its last letter clear of the right edge.
TEST_F(VKEditControllerTest, TheStampPreviewedOnATallPhotoIsWhollyAboveTheBar)
{
    UserDefaults::standard().setObjectForKey(Value(std::string("STAMPED")), VKSettingsKeys::CopyrightText);
    auto white = BitmapContext::createImageContext({ 480, 640 }, true, 1.0);
    white->setFillColor({ 1, 1, 1, 1 });
    white->fillRect({ 0, 0, 480, 640 });
    open(addPhoto(*white->makeImage()));
    editor->toggleCopyright();
    const auto& shown = editor->imagePreview()->image();
    ASSERT_TRUE(shown);
    const Size size = shown->size();
    // Fitting 480 x 640 into 320 x 427 scales by min(320/480, 427/640), about 0.667, giving about
    // 320 x 426.7. That reaches to about y 426.8, below the bar's top at 410.
    const Rect onScreen = aspectFitRect(size.width, size.height, { 0, 0, 320, 427 });
    ASSERT_GT(onScreen.maxY(), 410) << "the photo reaches under the bar";
    int lowest = -1;
    int rightmost = -1;
    // Finds the lowest and the rightmost pixels whose first channel is below 128. On the white
    // photo, only the stamp's ink is that dark.
    for (int y = 0; y < shown->pixelHeight(); ++y)
        for (int x = 0; x < shown->pixelWidth(); ++x)
            if (shown->pixels().row(y)[x * 4] < 128)
                lowest = std::max(lowest, y), rightmost = std::max(rightmost, x);
    ASSERT_GE(lowest, 0) << "no stamp";
    // Points per preview pixel, to place the stamp's lowest row on the screen.
    const double scale = onScreen.size.height / shown->pixelHeight();
    // The bottom edge of the stamp's lowest pixel row must lie above the bar.
    EXPECT_LT(onScreen.minY() + (lowest + 1) * scale, 410);
    // At least two pixel columns are left clear at the right edge.
    EXPECT_LT(rightmost, shown->pixelWidth() - 2);
}

TEST_F(VKEditControllerTest, NothingOfTheEditorsBarShowsBesideTheFilterToolsButtons)
{
    // A grey photo, so that the editor's cyan title and Done stand out wherever they show.
    auto grey = BitmapContext::createImageContext({ 320, 427 }, true, 1.0);
    grey->setFillColor({ 0.5, 0.5, 0.5, 1 });
    grey->fillRect({ 0, 0, 320, 427 });
    const auto photoRecord = addPhoto(*grey->makeImage());
    // Built by hand instead of with open(), with the browser as the parent navigator, so the bar
    // is the one shown in that case.
    editor = VKEditController::create();
    editor->preProcessPhoto(photoRecord->mPrimaryId());
    editor->setMParentNavigator(VKEditParentBrowser);
    search->pushViewController(editor, false);
    settle();
    // Counts pixels in the top 50 points, scaled to pixels, that have a low first channel and high
    // second and third channels. The grey photo never counts.
    const auto cyanIn = [](const Image& screen) {
        int cyan = 0;
        const int scale = static_cast<int>(screen.scale());
        for (int y = 0; y < 50 * scale; ++y)
            for (int x = 0; x < screen.pixelWidth(); ++x) {
                const std::uint8_t* p = screen.pixels().row(y) + x * 4;
                cyan += p[0] < 90 && p[1] > 160 && p[2] > 190;
            }
        return cyan;
    };
    // Over 20 such pixels first, which proves the check can see the editor's own bar.
    ASSERT_GT(cyanIn(*platform::Compositor::renderKeyWindow()), 20) << "the editor's own bar";
    // Pushes the filter tools over the editor; none of the editor's bar may show around their
    // buttons.
    editor->displayFilters();
    settle();
    ASSERT_NE(search->topViewController(), editor);
    EXPECT_EQ(cyanIn(*platform::Compositor::renderKeyWindow()), 0);
}

// Every title of the menu is set in one size and shown whole, a long one on two lines.
TEST_F(VKEditControllerTest, TheMenusTitlesShareOneSizeAndShowWhole)
{
    editor = VKEditController::create();
    // Loading the view builds the options menu whose buttons are checked.
    ASSERT_TRUE(editor->view());
    std::vector<std::size_t> lineCounts;
    for (const auto& item : editor->editOptionsMenu()->subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(item);
        ASSERT_TRUE(button);
        button->layoutIfNeeded();
        const auto& title = button->titleLabel();
        SCOPED_TRACE(title.text());
        // The font after fitting, not the one that was set, so any shrinking to fit would fail
        // here.
        EXPECT_EQ(title.fittedFont().pointSize(), 15.0);
        const auto lines = title.displayedLines();
        std::string shown;
        // Displayed lines joined with spaces equal the text only when no word was cut or
        // truncated.
        for (const auto& line : lines)
            shown += (shown.empty() ? "" : " ") + line;
        EXPECT_EQ(shown, title.text());
        lineCounts.push_back(lines.size());
    }
    // Only the sixth title takes two lines.
    EXPECT_EQ(lineCounts, (std::vector<std::size_t> { 1, 1, 1, 1, 1, 2, 1, 1, 1 })) << "Colour Splash takes two";
}

TEST_F(VKEditControllerTest, TheStampSitsInItsBandRightAlignedAndALongTextShrinksThenIsCut)
{
    struct Case {
        std::string text;
        double pointSize;
    };
    auto white = BitmapContext::createImageContext({ 200, 150 }, true, 1.0);
    white->setFillColor({ 1, 1, 1, 1 });
    white->fillRect({ 0, 0, 200, 150 });
    const Image picture = *white->makeImage();
    // "Me" fits at its size, 20 points. The 300-letter text shrinks to 5 points and is still cut
    // to the width.
    for (const Case& row : { Case { "Me", 20.0 }, Case { std::string(300, 'W'), 5.0 } }) {
        SCOPED_TRACE(row.pointSize);
        const double textHeight = Font::systemFont(row.pointSize).lineHeight();
        // The stamp's band for a 200 x 150 picture is one line high. Its top is 1.3 line heights
        // above the bottom, which leaves 0.3 of a line below it.
        const Rect band = EditedPhotoRendering::copyrightRect({ 200, 150 }, row.text);
        EXPECT_DOUBLE_EQ(band.size.height, textHeight);
        EXPECT_DOUBLE_EQ(band.origin.y, 150 - 1.3 * textHeight);
        auto stamped = EditedPhotoRendering::drawCopyrightOnImage(picture, row.text, { 0, 0, 0, 1 });
        ASSERT_TRUE(stamped);
        // Bounding box of the dark ink on the white picture.
        int left = 200, right = -1, top = 150, bottom = -1;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (stamped->pixels().row(y)[x * 4] < 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_GE(top, std::floor(band.origin.y));
        EXPECT_LE(bottom, std::ceil(band.origin.y + band.size.height));
        // The ink ends between columns 185 and 197, right aligned with a margin.
        EXPECT_GE(right, 185) << "right aligned";
        EXPECT_LT(right, 198) << "the last letter keeps clear of the edge";
        // A cut text runs from near the left edge, while the short one stays in the right half.
        if (row.pointSize == 5.0)
            EXPECT_LT(left, 20) << "a cut text fills the width";
        else
            EXPECT_GT(left, 100);
    }
}

TEST_F(VKEditControllerTest, APhotoWithoutItsMediumFileIsEditedOnItsFullImageFitted)
{
    // At scale 2 the editor works at pixel sizes twice the point sizes.
    Device::current().setScreenScale(2.0);
    auto record = addPhoto(photo(1600, 1200));
    // Without the medium file the editor fits the full 1600 x 1200 image. Keeping 4:3 at height
    // 640 gives width 853.3, which becomes 854.
    ASSERT_TRUE(FileManager::removeItem(record->getMediumImagePath()));
    open(record);
    ASSERT_TRUE(editor->imageManager());
    EXPECT_EQ(editor->imageManager()->getImageWidth(), 854);
    EXPECT_EQ(editor->imageManager()->getImageHeight(), 640);
}

TEST_F(VKEditControllerTest, AFailedSaveChangesNothingAndSaysSo)
{
    auto record = addPhoto(photo(320, 240));
    record->addEffectWithValues(negative, 1.0f);
    open(record);
    editor->toggleCopyright();
    // The full, medium and thumbnail files, snapshotted before the failing save.
    const auto files = { record->getAbsouluteMediaPath(), record->getMediumImagePath(),
        record->getAbsouluteThumbnailPath() };
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& path : files)
        before.push_back(bytesOf(path));
    AlertView::resetRecord();
    {
        // Only the Save tap runs without bitmaps.
        FailingBitmaps failing;
        tap("Save");
    }
    // The failure is reported in one alert titled "Save Failed".
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->title(), localizedString("Save Failed"));
    std::size_t index = 0;
    // All three files are unchanged, and the effect, the stamp and both buttons stay as before, so
    // the person can try again.
    for (const auto& path : files)
        EXPECT_EQ(bytesOf(path), before[index++]) << path;
    EXPECT_EQ(record->effectCount(), 1);
    EXPECT_TRUE(editor->mIsCopyrightShown());
    EXPECT_TRUE(button("Save")->isEnabled());
    EXPECT_TRUE(button("Reset")->isEnabled());
}

TEST_F(VKEditControllerTest, AThumbnailSharedWithUnsavedEditsIsPutBackOnLeaving)
{
    auto record = addPhoto(photo(320, 240));
    const auto stored = bytesOf(record->getAbsouluteThumbnailPath());
    record->addEffectWithValues(negative, 1.0f);
    open(record);
    tap("Share");
    // Sharing writes the edited picture into the thumbnail file first.
    EXPECT_NE(bytesOf(record->getAbsouluteThumbnailPath()), stored);
    // The share screen is presented over the navigation stack the editor is on.
    auto shared = std::dynamic_pointer_cast<platform::NavigationController>(search->modalViewController());
    ASSERT_TRUE(shared);
    auto share = std::dynamic_pointer_cast<ShareViewController>(shared->topViewController());
    ASSERT_TRUE(share);
    // The share screen gets only this photo's id.
    EXPECT_EQ(share->sharedMediaIds(), std::vector<std::int64_t> { record->mPrimaryId() });
    search->dismissModalViewController(false);
    settle();
    tap("Back");
    ASSERT_EQ(ActionSheet::visibleSheets().size(), 1u);
    // Proceeding without saving must restore the thumbnail from the medium image.
    EXPECT_TRUE(ActionSheet::visibleSheets()[0]->pressButtonWithTitle(localizedString("Proceed")));
    const auto medium = VKMediaBase::readImage(record->getMediumImagePath());
    ASSERT_TRUE(medium);
    // The expected thumbnail is the medium image resized to 128 x 128 at high quality. The file
    // must match those bytes exactly.
    const Data expected = resizedImageDataInterpolationQuality(*medium, { 128, 128 }, InterpolationQuality::High);
    EXPECT_EQ(
        bytesOf(record->getAbsouluteThumbnailPath()), std::vector<std::uint8_t>(expected.begin(), expected.end()));
}

TEST_F(VKEditControllerTest, ResetRemovesEffectsAndStampAfterAsking)
{
    auto record = addPhoto(photo(64, 48));
    record->addEffectWithValues(negative, 1.0f);
    open(record);
    editor->toggleCopyright();
    // Reset asks first, in an alert.
    tap("Reset");
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->message(), localizedString("All changes made to this photo will be lost"));
    // Confirming removes the effect and the stamp and leaves both buttons off.
    EXPECT_TRUE(AlertView::visibleAlerts()[0]->pressButtonWithTitle(localizedString("Reset")));
    EXPECT_EQ(record->effectCount(), 0);
    EXPECT_FALSE(editor->mIsCopyrightShown());
    EXPECT_FALSE(button("Reset")->isEnabled());
    EXPECT_FALSE(button("Save")->isEnabled());
}

TEST_F(VKEditControllerTest, ThePreviewTurnsWithTheDeviceAndStaysCentred)
{
    auto record = addPhoto(photo(64, 48));
    open(record);
    // Rotation angle read from the preview's transform, since atan2(b, a) of a rotation matrix is
    // its angle.
    const auto angle = [this] {
        const AffineTransform t = editor->imagePreview()->transform();
        return std::atan2(t.b, t.a);
    };
    struct Turn {
        DeviceOrientation orientation;
        double angle;
        // The preview's frame on the screen: across the screen when turned, upright otherwise.
        Rect frame;
    };
    const Rect upright { 0, 0, 320, 427 };
    const Rect across { 0, 0, 427, 320 };
    // FaceUp keeps the angle of the last landscape turn. Portrait brings it back to 0 and to the
    // upright 320 x 427 frame. A turned frame is the rotated preview's bounding box, 427 x 320.
    const Turn turns[] = {
        { DeviceOrientation::LandscapeLeft, std::numbers::pi / 2, across },
        { DeviceOrientation::FaceUp, std::numbers::pi / 2, across },
        { DeviceOrientation::LandscapeRight, -std::numbers::pi / 2, across },
        { DeviceOrientation::Portrait, 0.0, upright },
        { DeviceOrientation::LandscapeRight, -std::numbers::pi / 2, across },
        { DeviceOrientation::Portrait, 0.0, upright },
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(static_cast<int>(turn.orientation));
        Device::current().setOrientation(turn.orientation);
        EXPECT_NEAR(angle(), turn.angle, 1e-9);
        const Rect frame = editor->imagePreview()->frame();
        EXPECT_NEAR(frame.origin.x, turn.frame.origin.x, 1e-6);
        EXPECT_NEAR(frame.origin.y, turn.frame.origin.y, 1e-6);
        EXPECT_NEAR(frame.size.width, turn.frame.size.width, 1e-6);
        EXPECT_NEAR(frame.size.height, turn.frame.size.height, 1e-6);
    }
}

}
