/*
 * Checks how GetSystemDefaultLangID turns the locale variables of the environment into a Windows
 * language identifier. A table row gives LC_ALL, LC_MESSAGES and LANG with the identifier
 * expected, and the loop sets all three through ScopedEnv before it asks. The first variable that
 * has a value decides, in that order.
 */
#include "platform/win32/WinLocale.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedEnv.h"

namespace {

TEST(WinLocale, TheFirstSetLocaleVariableGivesTheWindowsIdentifier)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID expected;
    };
    // The low 10 bits hold the language and the bits above them the country's variant: nl_BE is
    // 0x13 + (2 << 10) = 0x0813. What follows a "." or "@" has no influence, and an unknown
    // language gives 0x0409.
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", 0x040C},
        {nullptr, nullptr, "nl_BE.UTF-8", 0x0813},
        {nullptr, nullptr, "de_AT", 0x0C07},
        {nullptr, nullptr, "ru_RU.KOI8-R", 0x0419},
        {nullptr, nullptr, "sv_FI@euro", 0x081D},
        {nullptr, nullptr, "pt_BR.UTF-8@something", 0x0416},
        {nullptr, nullptr, "es_AR", 0x2C0A},
        {nullptr, nullptr, "fr_XX.UTF-8", 0x000C}, // an unknown country: the language's neutral value
        {nullptr, nullptr, "nl", 0x0013},
        {nullptr, nullptr, "ja.UTF-8", 0x0011},
        {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "C.UTF-8", 0x0409},
        {nullptr, nullptr, "POSIX", 0x0409},
        {nullptr, nullptr, "xx_YY", 0x0409},
        {nullptr, nullptr, nullptr, 0x0409},
        {nullptr, nullptr, "", 0x0409},
        {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", 0x0407},
        {"", "fr_FR.UTF-8", "ru_RU.UTF-8", 0x040C}, // an empty variable counts as unset
        {nullptr, nullptr, "ko_KR.eucKR", 0x0412},
    };
    for (const Case& c : cases) {
        // An unset variable shows as "-" and an empty one as nothing, which tells such rows apart
        // when one fails.
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        ScopedEnv lcAll("LC_ALL", c.lcAll);
        ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected);
    }
}

} // namespace
