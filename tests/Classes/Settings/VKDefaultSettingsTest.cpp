/*
 * Checks the registered defaults: their order, the type and value each key reads back as on a
 * fresh home, and a few read and write paths. SetUp calls registerDefaults before every test, so a
 * key reads from the registered table until a test writes it. Row pairs a key with the type and
 * value expected through the user defaults. colour builds the nested three-float dictionary that
 * both colour settings hold.
 */
#include "Classes/Settings/VKDefaultSettings.h"

#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <gtest/gtest.h>

using platform::Value;
using Type = platform::Value::Type;

namespace {

// One expected registration: the key, the Value type it must read back as, and the value it must
// equal.
struct Row {
    const char* key;
    Type type;
    Value value;
};

Value colour(const char* r, const char* g, const char* b, float red, float green, float blue)
{
    return Value(platform::Dictionary { { r, Value(red) }, { g, Value(green) }, { b, Value(blue) } });
}

}

class VKDefaultSettingsTest : public HomeTest {
protected:
    // Registering in SetUp puts the defaults in place before each test body reads any key.
    void SetUp() override { VKDefaultSettings::registerDefaults(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
};

TEST_F(VKDefaultSettingsTest, FreshInstallReadsEveryKeyInOrderWithItsTypeAndDefault)
{
    // Rows are in registration order, and each integer row uses fromShort, fromInt or fromLong, so
    // the type check pins the width a key reads back as, not only its number.
    const Row table[] = {
        { "CopyrightText", Type::String, Value("\xC2\xA9 " + platform::localizedString("Copyright")) },
        { "CopyrightColorTag", Type::Int16, Value::fromShort(4) },
        { "CopyrightColor", Type::Dictionary, colour("CopyrightRed", "CopyrightGreen", "CopyrightBlue", 0, 0, 0) },
        { "TimerLimit", Type::Int16, Value::fromShort(3) },
        { "BurstModeLimit", Type::Int16, Value::fromShort(5) },
        { "ResolutionIndex", Type::Int16, Value::fromShort(2) },
        { "ToggleDate", Type::Bool, Value(false) },
        { "DateFormatIndex", Type::Int16, Value::fromShort(1) },
        { "DateColorTag", Type::Int16, Value::fromShort(0) },
        { "DateColor", Type::Dictionary, colour("DateRed", "DateGreen", "DateBlue", 1, 0, 0) },
        { "DocumentKey", Type::Int64, Value::fromLong(0) },
        { "ToggleAntiShake", Type::Bool, Value(false) },
        { "ToggleAutoSave", Type::Bool, Value(true) },
        { "Password", Type::String, Value("") },
        { "QualityKey", Type::Int32, Value::fromInt(0) },
        { "ToggleAudioCaptureKey", Type::Bool, Value(true) },
        { "TimeLapseVideoEnabledKey", Type::Int32, Value::fromInt(0) },
        { "TimeLapseDurationKey", Type::Float, Value(1.0f) },
        { "SelectedTags", Type::Array, Value(platform::Array {}) },
        { "ShowDefaultCamera", Type::Bool, Value(false) },
        { "BurstModeState", Type::Bool, Value(false) },
        { "TimerModeState", Type::Bool, Value(false) },
        { "GridlineState", Type::Bool, Value(false) },
        { "BigButtonState", Type::Bool, Value(false) },
        { "TagState", Type::Bool, Value(false) },
        { "GeoTagState", Type::Bool, Value(false) },
        { "VideoFilterKey", Type::Int32, Value::fromInt(0) },
        { "LEDFlashMode", Type::Int16, Value::fromShort(0) },
        { "SwapCameraMode", Type::Int16, Value::fromShort(1) },
        { "ProductPageURL", Type::String, Value("https://pelmo.example/more/") },
    };
    // defaults() returns the registered dictionary, and keyAt compares its order position by
    // position against the table.
    auto registered = VKDefaultSettings::defaults();
    // Checking the size first makes an added or dropped key fail here instead of running the loop
    // out of range.
    ASSERT_EQ(registered.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].key);
        EXPECT_EQ(registered.keyAt(i), table[i].key);
        // Each key is read through the user defaults, so the check covers the registration
        // reaching the store, not only the table itself.
        Value read = defaults().objectForKey(table[i].key);
        EXPECT_EQ(read.type(), table[i].type);
        EXPECT_EQ(read, table[i].value);
    }
    const auto* colour = registered.get("DateColor").dictionary();
    // The nested colour components must still read back as floats once registered.
    EXPECT_EQ(defaults().objectForKey("CopyrightColor").dictionary()->get("CopyrightRed").type(), Type::Float);
    // The nested keys must come back in red, green, blue order.
    EXPECT_EQ(colour->keys(), (std::vector<std::string> { "DateRed", "DateGreen", "DateBlue" }));
}

TEST_F(VKDefaultSettingsTest, CopyrightDefaultUsesTheLocalisedText)
{
    EXPECT_EQ(platform::Bundle::main().localizedString("Copyright"), "Pelmo");
    EXPECT_EQ(defaults().stringForKey(VKSettingsKeys::CopyrightText), "\xC2\xA9 Pelmo");
}

TEST_F(VKDefaultSettingsTest, UnregisteredKeysReadAsNothingUntilWritten)
{
    // None of these keys is in the registered table, so each reads back as null until something
    // writes it.
    for (auto key : { VKSettingsKeys::CurrentApplicationVersionNumber, VKSettingsKeys::Version, VKSettingsKeys::TAT,
             VKSettingsKeys::LaunchCount, VKSettingsKeys::ShouldFollow, VKSettingsKeys::PicasaUsername })
        EXPECT_TRUE(defaults().objectForKey(key).isNull()) << key;
    // A float read of an absent key gives 0.
    EXPECT_FLOAT_EQ(defaults().floatForKey(VKSettingsKeys::CurrentApplicationVersionNumber), 0.0f);
}

TEST_F(VKDefaultSettingsTest, SixteenBitWritesReadBackAsTheRegisteredKinds)
{
    // A 16-bit 1 written to a Bool key reads as true through boolForKey, and a 0 reads as false.
    defaults().setObjectForKey(Value::fromShort(1), VKSettingsKeys::ShowDefaultCamera);
    EXPECT_TRUE(defaults().boolForKey(VKSettingsKeys::ShowDefaultCamera));
    defaults().setObjectForKey(Value::fromShort(0), VKSettingsKeys::ShowDefaultCamera);
    EXPECT_FALSE(defaults().boolForKey(VKSettingsKeys::ShowDefaultCamera));

    // QualityKey is registered as Int32; after a 16-bit write, synchronize, restart and
    // re-registration, intValue still gives 1, and TimerLimit, never written, keeps its default 3.
    defaults().setObjectForKey(Value::fromShort(1), VKSettingsKeys::QualityKey);
    ASSERT_TRUE(defaults().synchronize());
    TestHome::simulateRestart();
    VKDefaultSettings::registerDefaults();
    EXPECT_EQ(defaults().objectForKey(VKSettingsKeys::QualityKey).intValue(), 1);
    EXPECT_EQ(defaults().objectForKey(VKSettingsKeys::TimerLimit).shortValue(), 3);
}
