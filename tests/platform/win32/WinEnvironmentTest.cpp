/*
 * Checks GetEnvironmentVariableW: the conversion of values to UTF-16, the lengths it returns for
 * small and exact buffers, and the folder it gives for APPDATA when the variable is of no use.
 * ScopedEnv prepares the variables, a null value meaning unset, and Get reads them back.
 */
#include "platform/win32/WinEnvironment.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <unistd.h>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinError.h"
#include "tests/support/ScopedEnv.h"

namespace {

std::u16string Get(const char16_t* name)
{
    char16_t buffer[512];
    // A length of 0 can mean an empty value or a missing variable. The last error tells them
    // apart, so an old one must be cleared first.
    SetLastError(ERROR_SUCCESS);
    const uint32_t length = GetEnvironmentVariableW(name, buffer, 512);
    // A length of 512 or more is the size needed, not a count of characters written, so the buffer
    // must not be read.
    if ((length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) || length >= 512)
        return u"<none>";
    return std::u16string(buffer, length);
}

std::u16string PasswdHome()
{
    const passwd* entry = getpwuid(getuid());
    return Utf8ToUtf16(entry && entry->pw_dir ? entry->pw_dir : "");
}

TEST(WinEnvironment, ValuesAreConvertedAndSizedAsOnWindows)
{
    const ScopedEnv set("TARVIMOND_TEST_VALUE", "caf\xC3\xA9");
    EXPECT_EQ(Get(u"TARVIMOND_TEST_VALUE"), u"caf\u00E9");

    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    // The value has 4 UTF-16 units though 5 bytes in UTF-8. A buffer too small gives the size with
    // the terminator and stays untouched; one that fits gives 4, without it.
    EXPECT_EQ(GetEnvironmentVariableW(u"TARVIMOND_TEST_VALUE", small, 4), 5u); // needs 5 with the terminator
    EXPECT_EQ(small[0], u'x');
    char16_t exact[5];
    EXPECT_EQ(GetEnvironmentVariableW(u"TARVIMOND_TEST_VALUE", exact, 5), 4u);
    EXPECT_EQ(exact[4], 0);

    const ScopedEnv unset("TARVIMOND_TEST_MISSING", nullptr);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetEnvironmentVariableW(u"TARVIMOND_TEST_MISSING", exact, 5), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST(WinEnvironment, AppDataFallsBackToTheUserDataFolder)
{
    // The order is APPDATA, XDG_DATA_HOME, HOME, user database. Unset and empty values are passed
    // over, and so are relative paths in the first two.
    struct Case {
        const char* appData;
        const char* xdgDataHome;
        const char* home;
        std::u16string expected; // empty: the user database's home + "/.local/share"
    } cases[] = {
        {"/srv/appdata", "/srv/xdg", "/home/h", u"/srv/appdata"},
        {"", "/srv/xdg", "/home/h", u"/srv/xdg"},
        {"relative/appdata", "/srv/xdg", "/home/h", u"/srv/xdg"},
        {"", nullptr, "/home/h", u"/home/h/.local/share"},
        {nullptr, "/srv/xdg", "/home/h", u"/srv/xdg"},
        {nullptr, "relative/xdg", "/home/h", u"/home/h/.local/share"},
        {nullptr, "", "/home/h", u"/home/h/.local/share"},
        {nullptr, nullptr, "/home/h", u"/home/h/.local/share"},
        {nullptr, nullptr, nullptr, u""},
        {nullptr, nullptr, "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.appData ? c.appData : "-") << " "
                                          << (c.xdgDataHome ? c.xdgDataHome : "-") << " " << (c.home ? c.home : "-"));
        const ScopedEnv appData("APPDATA", c.appData);
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        const ScopedEnv home("HOME", c.home);
        const bool fromPasswd = c.expected.empty();
        EXPECT_EQ(Get(u"APPDATA"), fromPasswd ? PasswdHome() + u"/.local/share" : c.expected);
    }
}

} // namespace
