/*
 * Tests how the platform picks the user's languages. One part is a plain mapping from a POSIX
 * locale name to a language code. The other is the order in which the stored languages setting and
 * the LC_ALL, LC_MESSAGES and LANG variables are consulted. The fixture snapshots those three
 * variables when it is built and writes them back when it is destroyed, so a test may change them
 * freely.
 */
#include "Platform/Foundation/Locale.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Support/TestHome.h"

#include <cstdlib>
#include <optional>

using platform::Locale;

namespace {

TEST(Locale, TheLanguageOfALocaleName)
{
    // Each pair is a locale name and the language expected from it: the part before any
    // underscore, dot or at sign, with "C", "C.UTF-8", "POSIX" and the empty name all giving "en".
    const std::pair<const char*, const char*> cases[] = { { "fr_FR.UTF-8", "fr" }, { "de_CH", "de" },
        { "pt_BR@latin", "pt" }, { "ja.UTF-8", "ja" }, { "en_GB", "en" }, { "C", "en" }, { "C.UTF-8", "en" },
        { "POSIX", "en" }, { "", "en" } };
    for (const auto& [name, language] : cases)
        EXPECT_EQ(Locale::languageOfLocaleName(name), language) << name;
}

// Puts the locale variables back as they were.
class LocaleTest : public HomeTest {
protected:
    // A variable that existed is set back to its old value and one that was absent is removed, so
    // what a test sets never reaches the next test.
    ~LocaleTest() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    // Copies the value at once because a later setenv or unsetenv may invalidate the pointer
    // getenv returned; an absent variable becomes nullopt, which keeps it apart from one set to
    // the empty string.
    static std::optional<std::string> variable(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    // A member initializer, so the snapshot is taken before the test body changes any variable.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_ { { "LC_ALL", variable("LC_ALL") },
        { "LC_MESSAGES", variable("LC_MESSAGES") }, { "LANG", variable("LANG") } };
};

TEST_F(LocaleTest, TheSettingComesFirstThenTheLocaleOfTheProcess)
{
    // Empty LC_ALL and LC_MESSAGES count as unset, so LANG decides first; setting LC_ALL
    // afterwards overrides it.
    ASSERT_EQ(setenv("LC_ALL", "", 1), 0);
    ASSERT_EQ(setenv("LC_MESSAGES", "", 1), 0);
    ASSERT_EQ(setenv("LANG", "fr_CA.UTF-8", 1), 0);
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string> { "fr" });
    ASSERT_EQ(setenv("LC_ALL", "it_IT.UTF-8", 1), 0);
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string> { "it" });

    // A non-empty stored list wins over every environment variable, and storing an empty list
    // falls back to the environment again.
    platform::UserDefaults::standard().setObjectForKey(platform::Array { "de", "en" }, "AppleLanguages");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string> { "de", "en" }));
    platform::UserDefaults::standard().setObjectForKey(platform::Array {}, "AppleLanguages");
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string> { "it" });
}

}
