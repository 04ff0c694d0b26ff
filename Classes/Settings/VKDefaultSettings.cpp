/*
 * Builds the table of factory values for the settings and registers it with the user defaults.
 * defaults() builds a fresh dictionary on each call. Each number is wrapped at a set width (short,
 * int, long or float), and the two colours are nested dictionaries keyed by their component names.
 * registerDefaults hands that table to the standard user defaults, then asks VKLockPassword to
 * replace a password stored as typed by its hash.
 */
#include "Classes/Settings/VKDefaultSettings.h"

#include "Classes/Settings/VKLockPassword.h"
#include "Classes/Settings/VKSettingsKeys.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"

using platform::Dictionary;
using platform::Value;

namespace {

Dictionary colour(std::string_view red, std::string_view green, std::string_view blue, float r, float g, float b)
{
    Dictionary components;
    components.set(red, Value(r));
    components.set(green, Value(g));
    components.set(blue, Value(b));
    return components;
}

}

std::string VKDefaultSettings::defaultCopyrightText()
{
    return "\xC2\xA9 " + platform::localizedString("Copyright");
}

Dictionary VKDefaultSettings::defaults()
{
    namespace Key = VKSettingsKeys;
    Dictionary table;
    table.set(Key::CopyrightText, Value(defaultCopyrightText()));
    table.set(Key::CopyrightColorTag, Value::fromShort(4));
    table.set(Key::CopyrightColor, Value(colour(Key::CopyrightRed, Key::CopyrightGreen, Key::CopyrightBlue, 0, 0, 0)));
    table.set(Key::TimerLimit, Value::fromShort(3));
    table.set(Key::BurstModeLimit, Value::fromShort(5));
    // 2 is the top of the 0 to 2 range that VKSettingValues allows for this key.
    table.set(Key::ResolutionIndex, Value::fromShort(2));
    table.set(Key::ToggleDate, Value(false));
    table.set(Key::DateFormatIndex, Value::fromShort(1));
    table.set(Key::DateColorTag, Value::fromShort(0));
    table.set(Key::DateColor, Value(colour(Key::DateRed, Key::DateGreen, Key::DateBlue, 1, 0, 0)));
    table.set(Key::DocumentKey, Value::fromLong(0));
    table.set(Key::ToggleAntiShake, Value(false));
    table.set(Key::ToggleAutoSave, Value(true));
    // The empty text means no lock password, which is also what upgradePlainPassword skips.
    table.set(Key::Password, Value(""));
    table.set(Key::QualityKey, Value::fromInt(0));
    table.set(Key::ToggleAudioCaptureKey, Value(true));
    table.set(Key::TimeLapseVideoEnabledKey, Value::fromInt(0));
    table.set(Key::TimeLapseDurationKey, Value(1.0f));
    table.set(Key::SelectedTags, Value(platform::Array {}));
    table.set(Key::ShowDefaultCamera, Value(false));
    // Each of these mode switches starts off.
    for (auto key : { Key::BurstModeState, Key::TimerModeState, Key::GridlineState, Key::BigButtonState, Key::TagState,
             Key::GeoTagState })
        table.set(key, Value(false));
    table.set(Key::VideoFilterKey, Value::fromInt(0));
    table.set(Key::LEDFlashMode, Value::fromShort(0));
    table.set(Key::SwapCameraMode, Value::fromShort(1));
    table.set(Key::ProductPageURL, Value(std::string(defaultProductPageURL)));
    return table;
}

void VKDefaultSettings::registerDefaults()
{
    // Registration comes first: the upgrade then reads the Password setting, and registered
    // defaults answer reads of keys never written.
    platform::UserDefaults::standard().registerDefaults(defaults());
    (void)VKLockPassword::upgradePlainPassword(); // Unsaved, the typed password still verifies.
}
